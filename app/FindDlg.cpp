#include "app/FindDlg.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/NorrithVersion.h"
#include "app/WindowText.h"
#include "app/resource.h"
#include "ctl/FindCommandLine.h"
#include "defects/CapacityText.h"
#include "finder/frames/ColourFilter.h"
#include "finder/request/FindRequestCheck.h"

BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
  ON_BN_CLICKED(IDC_FIND_DARK_ADD, &CFindDlg::OnAddDark)
  ON_BN_CLICKED(IDC_FIND_FLAT_ADD, &CFindDlg::OnAddFlat)
  ON_BN_CLICKED(IDC_FIND_DARK_REMOVE, &CFindDlg::OnRemoveDark)
  ON_BN_CLICKED(IDC_FIND_FLAT_REMOVE, &CFindDlg::OnRemoveFlat)
  ON_BN_CLICKED(IDC_FIND_SET_EXPOSURE, &CFindDlg::OnSetExposure)
  ON_BN_CLICKED(IDC_FIND_RUN, &CFindDlg::OnFind)
  ON_BN_CLICKED(IDC_FIND_STOP, &CFindDlg::OnStop)
  ON_BN_CLICKED(IDC_FIND_USE_TABLE, &CFindDlg::OnUseTable)
  ON_BN_CLICKED(IDC_FIND_SAVE_MAP, &CFindDlg::OnSaveMap)
  ON_BN_CLICKED(IDC_FIND_OPEN_REPORT, &CFindDlg::OnOpenReport)
  ON_BN_CLICKED(IDC_FIND_SAVE_REPORT, &CFindDlg::OnSaveReport)
  ON_EN_CHANGE(IDC_FIND_SIGMA, &CFindDlg::OnInputsChanged)
  ON_EN_CHANGE(IDC_FIND_USE_EXPOSURE, &CFindDlg::OnInputsChanged)
  ON_CBN_SELCHANGE(IDC_FIND_CFA, &CFindDlg::OnInputsChanged)
  ON_MESSAGE(WM_DROPFILES, &CFindDlg::OnDropFiles)
  ON_MESSAGE(WM_APP + 1, &CFindDlg::OnFindProgress)
  ON_MESSAGE(WM_APP + 2, &CFindDlg::OnFindDone)
  ON_MESSAGE(WM_QUERYENDSESSION, &CFindDlg::OnQueryEndSession)
END_MESSAGE_MAP()

namespace {

constexpr UINT WM_FIND_PROGRESS = WM_APP + 1;
constexpr UINT WM_FIND_DONE = WM_APP + 2;
constexpr char K_CAPTION[] = "Find defects";
constexpr char K_STOPPED_FOR_END[] = "Stopped: Windows is ending the session.";
// The combo box's choices after Auto, in its order.
constexpr ColourFilter K_COLOUR_FILTER_CHOICES[] = {ColourFilter::None, ColourFilter::RGGB, ColourFilter::GRBG,
                                                    ColourFilter::GBRG, ColourFilter::BGGR};

// `find`'s text with line breaks an edit box shows.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The summary's figure for an exposure series, in its words without the
// reason that follows ("longest exposure covered: 526 ms"); "" without one.
std::string LongestExposureCovered(const std::string& summary) {
  const std::string key = "\nlongest exposure covered: ";
  const std::size_t at = summary.find(key);
  if (at == std::string::npos) return std::string();
  const std::string line = FirstLine(summary.substr(at + 1));
  return line.substr(0, std::min({line.find(", "), line.find("; "), line.find(" (")}));
}

// The norrithctl command that gives the same run, for the report's "command" line.
std::string EquivalentCommand(const FindRequest& request, std::uint32_t cameraId) {
  return FindCommandLine(FindRequestWords(request, cameraId)) + "  (from Norrith's find dialog)";
}

}  // namespace

CFindDlg::CFindDlg(CWnd* owner, const DetectedCamera& cameras, FindSettings& settings)
    : CDialog(IDD_FIND, owner), m_cameras(cameras), m_settings(settings), m_worker(WM_FIND_PROGRESS, WM_FIND_DONE) {}

void CFindDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FIND_DARK_LIST, m_darkList);
  DDX_Control(pDX, IDC_FIND_FLAT_LIST, m_flatList);
  DDX_Control(pDX, IDC_FIND_CFA, m_cfa);
  DDX_Control(pDX, IDC_FIND_SIGMA, m_sigma);
  DDX_Control(pDX, IDC_FIND_DARK_EXPOSURE, m_darkExposure);
  DDX_Control(pDX, IDC_FIND_USE_EXPOSURE, m_useExposure);
  DDX_Control(pDX, IDC_FIND_LIMITS, m_limits);
  DDX_Control(pDX, IDC_FIND_RUN, m_findButton);
  DDX_Control(pDX, IDC_FIND_STOP, m_stopButton);
  DDX_Control(pDX, IDC_FIND_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_FIND_PHASE, m_phase);
  DDX_Control(pDX, IDC_FIND_SUMMARY, m_summary);
  DDX_Control(pDX, IDC_FIND_LONGEST, m_longest);
  DDX_Control(pDX, IDC_FIND_USE_TABLE, m_useButton);
  DDX_Control(pDX, IDC_FIND_SAVE_MAP, m_saveMapButton);
  DDX_Control(pDX, IDC_FIND_OPEN_REPORT, m_openReportButton);
  DDX_Control(pDX, IDC_FIND_SAVE_REPORT, m_saveReportButton);
}

BOOL CFindDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_sigma.SetWindowText(m_settings.sigmaText.empty() ? FindSigmaText(DEFAULT_FIND_SIGMA).c_str()
                                                     : m_settings.sigmaText.c_str());
  m_useExposure.SetWindowText(m_settings.useExposureText.c_str());
  for (const std::string& row : m_settings.darkRows) m_darkList.AddString(row.c_str());
  for (const std::string& row : m_settings.flatRows) m_flatList.AddString(row.c_str());
  // Auto first, as find's default: the flats decide.
  m_cfa.AddString("Auto");
  for (ColourFilter filter : K_COLOUR_FILTER_CHOICES)
    m_cfa.AddString(filter == ColourFilter::None ? "None" : ColourFilterName(filter));
  m_cfa.SetCurSel(m_settings.colourChoice);
  m_summary.SetLimitText(0);
  // The name column, then the folder; a dark frame's exposure between them.
  ::SendMessageA(m_flatList.m_hWnd, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(K_FLAT_TAB_STOPS));
  ::SendMessageA(m_darkList.m_hWnd, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(K_DARK_TAB_STOPS));
  ShowCounts();
  ShowLimits();
  return TRUE;
}

std::optional<FindCamera> CFindDlg::ShowLimits() {
  std::optional<FindCamera> camera = m_cameras.UsableCamera();
  CString text;
  if (camera) {
    text.Format("Camera %s gives the limits: %d x %d pixels, room for %s entries. Its current table is kept.",
                camera->label.c_str(), camera->limits.sensorWidth, camera->limits.sensorHeight,
                CapacityShapesText(camera->limits.capacityUnits).c_str());
  } else {
    text = "No usable camera: the frames' size is the sensor, and there is no budget.";
  }
  m_limits.SetWindowText(text);
  return camera;
}

void CFindDlg::SetRunning(bool running) {
  // Focus leaves a control before it is disabled: a disabled control left
  // with it takes no key, and Esc and Tab would do nothing.
  m_stopButton.EnableWindow(running);
  if (running) FocusOn(m_stopButton.m_hWnd);
  for (CWnd* control : {static_cast<CWnd*>(&m_findButton), static_cast<CWnd*>(&m_darkList),
                        static_cast<CWnd*>(&m_flatList), static_cast<CWnd*>(&m_sigma), static_cast<CWnd*>(&m_cfa),
                        static_cast<CWnd*>(&m_darkExposure), static_cast<CWnd*>(&m_useExposure)}) {
    control->EnableWindow(!running);
  }
  for (int id :
       {IDC_FIND_DARK_ADD, IDC_FIND_DARK_REMOVE, IDC_FIND_SET_EXPOSURE, IDC_FIND_FLAT_ADD, IDC_FIND_FLAT_REMOVE}) {
    ::EnableWindow(GetDlgItem(id), !running);
  }
  if (running) {
    m_useButton.EnableWindow(FALSE);
    m_saveMapButton.EnableWindow(FALSE);
    m_openReportButton.EnableWindow(FALSE);
    m_saveReportButton.EnableWindow(FALSE);
  }
}

void CFindDlg::KeepOwnerDisabled() {
  if (m_closeWhenDone) return;  // closed already: the main dialog is the user's again
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr && ::IsWindowEnabled(owner)) ::EnableWindow(owner, FALSE);
}

int CFindDlg::Box(const std::string& text, UINT type) {
  const int answer = MessageBox(text.c_str(), K_CAPTION, type);
  KeepOwnerDisabled();
  return answer;
}

void CFindDlg::ShowError(const std::string& message) { Box(message, MB_OK | MB_ICONERROR); }

FindSettings CFindDlg::CurrentInputs() const {
  FindSettings inputs;
  for (int i = 0; i < m_darkList.GetCount(); ++i) inputs.darkRows.push_back(m_darkList.GetText(i));
  for (int i = 0; i < m_flatList.GetCount(); ++i) inputs.flatRows.push_back(m_flatList.GetText(i));
  inputs.colourChoice = m_cfa.GetCurSel();
  inputs.sigmaText = WindowText(m_sigma);
  inputs.useExposureText = WindowText(m_useExposure);
  return inputs;
}

void CFindDlg::EndWith(int result) {
  m_settings = CurrentInputs();
  EndDialog(result);
}

void CFindDlg::CameraChanged() {
  if (m_hWnd == nullptr) return;
  ShowLimits();
  if (m_haveResult) ShowResultPhase();
  KeepOwnerDisabled();
}

void CFindDlg::OnFind() {
  if (m_worker.Running()) return;
  // Rows can arrive without a word to the dialog (another program's message): counted again here.
  ShowCounts();
  // The request is checked as norrithctl checks its command line, in the same words.
  FindRequest request;
  request.flatPaths = ListedFiles(m_flatList);
  std::string error;
  if (!ReadDarkFrames(request, error)) {
    ShowError(error);
    return;
  }
  const std::string sigmaText = WindowText(m_sigma);
  char* end = nullptr;
  request.sigma = std::strtod(sigmaText.c_str(), &end);
  if (sigmaText.empty() || end == nullptr || *end != '\0') {
    ShowError(SigmaRefusal(sigmaText));
    return;
  }
  const int cfa = m_cfa.GetCurSel();
  if (cfa >= 1 && cfa <= static_cast<int>(std::size(K_COLOUR_FILTER_CHOICES))) {
    request.cfa = K_COLOUR_FILTER_CHOICES[cfa - 1];
  }
  if (!CheckFindRequest(request, error)) {
    ShowError(error);
    return;
  }

  // From here it is a run: whatever stops it, the last result is gone.
  ClearResult();
  m_endingSession = false;
  const std::optional<FindCamera> camera = ShowLimits();
  if (camera) {
    request.limits = camera->limits;
    request.keepName = CameraTableName(camera->cameraId);
  }
  m_mapPath = m_temp.File("map.svg");
  request.mapPath = m_mapPath;
  m_reportPath = m_temp.File("report.html");
  request.reportPath = m_reportPath;
  request.version = NORRITH_VERSION_TEXT;
  request.commandLine = EquivalentCommand(request, camera ? camera->cameraId : 0);

  m_resultCamera = camera;
  m_resultInputs = CurrentInputs();
  m_progress.SetPos(0);
  SetRunning(true);
  m_worker.Start(m_hWnd, std::move(request), camera ? m_cameras.CameraTableReader(*camera) : FindWorker::TableRead());
  OnFindProgress(0, 0);
}

void CFindDlg::FocusOn(HWND control) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE); }

// What a stop waits for: a camera's transfer cannot be cut short, a row of frames ends soon.
const char* CFindDlg::AwaitedText() const {
  return m_worker.CurrentProgress().readingKeptTable ? "the camera's table, which is still being read"
                                                     : "the frame being read";
}

void CFindDlg::OnStop() {
  if (!m_worker.Running() || m_closeWhenDone) return;
  m_worker.RequestStop();
  FocusOn(GetDlgItem(IDCANCEL));
  m_stopButton.EnableWindow(FALSE);
  m_phase.SetWindowText((std::string("Cancelling... waiting for ") + AwaitedText() + ".").c_str());
}

LRESULT CFindDlg::OnFindProgress(WPARAM, LPARAM) {
  if (!m_worker.Running() || m_closeWhenDone || m_endingSession) return 0;
  const FindWorker::Progress progress = m_worker.CurrentProgress();
  if (progress.readingKeptTable) {
    m_phase.SetWindowText("Reading the camera's table...");
    return 0;
  }
  // The bar and the phase line go by the run's one count of frames (a
  // stack's pages each), known once the run has opened the files.
  if (progress.framesTotal == 0) return 0;
  m_progress.SetRange32(0, static_cast<int>(progress.framesTotal));
  m_progress.SetPos(static_cast<int>(progress.framesRead));
  CString text;
  switch (progress.phase) {
    case FindPhase::DarkFrames:
      text.Format("Reading dark frames: %u of %u frames read", static_cast<unsigned>(progress.framesRead),
                  static_cast<unsigned>(progress.framesTotal));
      break;
    case FindPhase::FlatFrames:
      text.Format("Reading flat frames: %u of %u frames read", static_cast<unsigned>(progress.framesRead),
                  static_cast<unsigned>(progress.framesTotal));
      break;
    case FindPhase::Analysis:
      text = "Analysing the frames...";
      break;
    case FindPhase::Table:
      text = "Fitting the table...";
      break;
  }
  m_phase.SetWindowText(text);
  return 0;
}

LRESULT CFindDlg::OnFindDone(WPARAM, LPARAM) {
  const FindOutcome outcome = m_worker.Finish();
  SetRunning(false);
  if (m_closeWhenDone) {
    EndWith(IDCANCEL);
    return 0;
  }
  if (outcome.status != FIND_OK) {
    // The result belonged to this run.
    m_resultCamera.reset();
    m_progress.SetPos(0);
    m_phase.SetWindowText(outcome.status == FIND_CANCELLED ? (m_endingSession ? K_STOPPED_FOR_END : "Cancelled.") : "");
    FocusOn(m_findButton.m_hWnd);
    if (outcome.status != FIND_CANCELLED) ShowError(FirstLine(outcome.messages));
    return 0;
  }
  m_foundTable = outcome.table;
  m_foundEntries = outcome.found;
  m_keptTable = outcome.keptTable;
  m_haveResult = true;
  m_summary.SetWindowText(WithCrLf(outcome.messages).c_str());
  m_longest.SetWindowText(LongestExposureCovered(outcome.messages).c_str());
  m_saveReportButton.EnableWindow(TRUE);
  ShowResultPhase();
  FocusOn(ResultCurrent() ? m_useButton.m_hWnd : m_findButton.m_hWnd);
  return 0;
}

LRESULT CFindDlg::OnQueryEndSession(WPARAM, LPARAM) {
  // The session may end: the run stops. A result the user has not used is
  // not given up silently: the system names the program that holds it.
  if (m_worker.Running()) {
    m_endingSession = true;
    m_worker.RequestStop();
    // Focus leaves Cancel before it is disabled: Tab and Esc still work.
    FocusOn(GetDlgItem(IDCANCEL));
    m_stopButton.EnableWindow(FALSE);
    m_phase.SetWindowText(K_STOPPED_FOR_END);
  }
  return m_haveResult ? FALSE : TRUE;
}

// Enter in a box must not close the dialog with a table the user never chose.
void CFindDlg::OnOK() {}

void CFindDlg::OnCancel() {
  if (m_worker.Running()) {
    // A run stopped loses nothing, and a camera's transfer cannot be cut
    // short: the dialog goes at once, the main dialog is the user's again,
    // and this object (which the run's thread uses) ends when the run has.
    m_closeWhenDone = true;
    m_worker.RequestStop();
    m_stopButton.EnableWindow(FALSE);
    m_phase.SetWindowText(
        (std::string("Closing once the run has stopped: waiting for ") + AwaitedText() + ".").c_str());
    m_settings = CurrentInputs();
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    ::ShowWindow(m_hWnd, SW_HIDE);
    if (owner != nullptr) {
      ::EnableWindow(owner, TRUE);
      ::SetForegroundWindow(owner);
    }
    return;
  }
  EndWith(IDCANCEL);
}
