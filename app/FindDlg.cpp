#include "app/FindDlg.h"

#include <shellapi.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/FileDialogs.h"
#include "app/NorrithVersion.h"
#include "app/resource.h"
#include "defects/DefectListText.h"
#include "finder/io/ColourFilter.h"
#include "output/OutputFiles.h"

BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
  ON_BN_CLICKED(IDC_FIND_DARK_ADD, &CFindDlg::OnAddDark)
  ON_BN_CLICKED(IDC_FIND_FLAT_ADD, &CFindDlg::OnAddFlat)
  ON_BN_CLICKED(IDC_FIND_DARK_REMOVE, &CFindDlg::OnRemoveDark)
  ON_BN_CLICKED(IDC_FIND_FLAT_REMOVE, &CFindDlg::OnRemoveFlat)
  ON_BN_CLICKED(IDC_FIND_RUN, &CFindDlg::OnFind)
  ON_BN_CLICKED(IDC_FIND_STOP, &CFindDlg::OnStop)
  ON_BN_CLICKED(IDC_FIND_USE_TABLE, &CFindDlg::OnUseTable)
  ON_BN_CLICKED(IDC_FIND_SAVE_MAP, &CFindDlg::OnSaveMap)
  ON_BN_CLICKED(IDC_FIND_OPEN_REPORT, &CFindDlg::OnOpenReport)
  ON_MESSAGE(WM_DROPFILES, &CFindDlg::OnDropFiles)
  ON_MESSAGE(WM_APP + 1, &CFindDlg::OnFindProgress)
  ON_MESSAGE(WM_APP + 2, &CFindDlg::OnFindDone)
END_MESSAGE_MAP()

namespace {

constexpr UINT WM_FIND_PROGRESS = WM_APP + 1;
constexpr UINT WM_FIND_DONE = WM_APP + 2;
constexpr char kCaption[] = "Find defects";
// The combo box's choices after Auto, in its order.
constexpr ColourFilter kColourFilterChoices[] = {ColourFilter::None, ColourFilter::RGGB, ColourFilter::GRBG,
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

std::string WindowText(const CWnd& window) {
  const int length = ::GetWindowTextLengthA(window.m_hWnd);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextA(window.m_hWnd, &text[0], length + 1)));
  return text;
}

// The threshold as `find` writes its default: "6", "4.5".
std::string SigmaText(double sigma) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", sigma);
  return text;
}

// The norrithctl command that gives the same run, for the report's "command" line.
std::string EquivalentCommand(const FindRequest& request, std::uint32_t cameraId) {
  auto quoted = [](const std::string& path) { return path.find(' ') == std::string::npos ? path : "\"" + path + "\""; };
  std::string command = "norrithctl find --dark";
  for (const std::string& path : request.darkPaths) command += " " + quoted(path);
  if (!request.flatPaths.empty()) command += " --flat";
  for (const std::string& path : request.flatPaths) command += " " + quoted(path);
  if (request.cfa) command += std::string(" --cfa ") + ColourFilterName(*request.cfa);
  command += " --sigma " + SigmaText(request.sigma);
  if (cameraId != 0) command += " --camera " + std::to_string(cameraId);
  return command + "  (from Norrith's find dialog)";
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace

CFindDlg::CFindDlg(CWnd* owner, FindCameraSource& cameras)
    : CDialog(IDD_FIND, owner), m_cameras(cameras), m_worker(WM_FIND_PROGRESS, WM_FIND_DONE) {}

void CFindDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FIND_DARK_LIST, m_darkList);
  DDX_Control(pDX, IDC_FIND_FLAT_LIST, m_flatList);
  DDX_Control(pDX, IDC_FIND_CFA, m_cfa);
  DDX_Control(pDX, IDC_FIND_SIGMA, m_sigma);
  DDX_Control(pDX, IDC_FIND_LIMITS, m_limits);
  DDX_Control(pDX, IDC_FIND_RUN, m_findButton);
  DDX_Control(pDX, IDC_FIND_STOP, m_stopButton);
  DDX_Control(pDX, IDC_FIND_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_FIND_PHASE, m_phase);
  DDX_Control(pDX, IDC_FIND_SUMMARY, m_summary);
  DDX_Control(pDX, IDC_FIND_USE_TABLE, m_useButton);
  DDX_Control(pDX, IDC_FIND_SAVE_MAP, m_saveMapButton);
  DDX_Control(pDX, IDC_FIND_OPEN_REPORT, m_openReportButton);
}

BOOL CFindDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_sigma.SetWindowText(SigmaText(DEFAULT_FIND_SIGMA).c_str());
  // Auto first, as find's default: the flats decide.
  m_cfa.AddString("Auto");
  for (ColourFilter filter : kColourFilterChoices) m_cfa.AddString(filter == ColourFilter::None ? "None" : ColourFilterName(filter));
  m_cfa.SetCurSel(0);
  m_summary.SetLimitText(0);
  ShowLimits();
  return TRUE;
}

std::optional<FindCamera> CFindDlg::ShowLimits() {
  std::optional<FindCamera> camera = m_cameras.UsableCamera();
  CString text;
  if (camera) {
    text.Format("Camera %s gives the limits: %d x %d pixels, %u table entries. Its current table is kept.",
                camera->label.c_str(), camera->limits.width, camera->limits.height, camera->limits.capacity);
  } else {
    text = "No usable camera: the frames' size is the sensor, and there is no budget.";
  }
  m_limits.SetWindowText(text);
  return camera;
}

std::vector<std::string> CFindDlg::ListedFiles(const CListBox& list) const {
  std::vector<std::string> files;
  for (int i = 0; i < list.GetCount(); ++i) files.push_back(list.GetText(i));
  return files;
}

void CFindDlg::AddFiles(CListBox& list, const char* title) {
  std::string error;
  for (const std::string& file : ChooseFrameFiles(m_hWnd, title, error)) list.AddString(file.c_str());
  if (!error.empty()) MessageBox(error.c_str(), kCaption, MB_OK | MB_ICONWARNING);
}

void CFindDlg::RemoveSelected(CListBox& list) {
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    if (list.GetSel(i)) list.DeleteString(i);
  }
}

LRESULT CFindDlg::OnDropFiles(WPARAM wParam, LPARAM) {
  const auto drop = reinterpret_cast<HDROP>(wParam);
  POINT point{};
  ::DragQueryPoint(drop, &point);
  // Files dropped on the flat list join it; anywhere else they are darks.
  RECT flat{};
  ::GetWindowRect(m_flatList.m_hWnd, &flat);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&flat), 2);
  CListBox& list = ::PtInRect(&flat, point) ? m_flatList : m_darkList;
  const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileA(drop, i, nullptr, 0);
    std::string path(length + 1, '\0');
    path.resize(::DragQueryFileA(drop, i, &path[0], length + 1));
    list.AddString(path.c_str());
  }
  ::DragFinish(drop);
  return 0;
}

void CFindDlg::SetRunning(bool running) {
  for (CWnd* control : {static_cast<CWnd*>(&m_findButton), static_cast<CWnd*>(&m_darkList),
                        static_cast<CWnd*>(&m_flatList), static_cast<CWnd*>(&m_sigma), static_cast<CWnd*>(&m_cfa)}) {
    control->EnableWindow(!running);
  }
  for (int id : {IDC_FIND_DARK_ADD, IDC_FIND_DARK_REMOVE, IDC_FIND_FLAT_ADD, IDC_FIND_FLAT_REMOVE}) {
    ::EnableWindow(GetDlgItem(id), !running);
  }
  m_stopButton.EnableWindow(running);
  if (running) {
    m_useButton.EnableWindow(FALSE);
    m_saveMapButton.EnableWindow(FALSE);
    m_openReportButton.EnableWindow(FALSE);
  }
}

void CFindDlg::ShowError(const std::string& message) { MessageBox(message.c_str(), kCaption, MB_OK | MB_ICONERROR); }

void CFindDlg::OnFind() {
  if (m_worker.Running()) return;
  FindRequest request;
  request.darkPaths = ListedFiles(m_darkList);
  request.flatPaths = ListedFiles(m_flatList);
  if (request.darkPaths.empty()) {
    ShowError("Add at least one dark frame: a frame taken with the lens covered.");
    return;
  }
  const std::string sigmaText = WindowText(m_sigma);
  char* end = nullptr;
  const double sigma = std::strtod(sigmaText.c_str(), &end);
  if (sigmaText.empty() || end == nullptr || *end != '\0' || !FindSigmaInRange(sigma)) {
    ShowError("The threshold needs a number from " + SigmaText(MIN_FIND_SIGMA) + " to " + SigmaText(MAX_FIND_SIGMA) +
              " (spreads of the noise).");
    return;
  }
  request.sigma = sigma;
  const int cfa = m_cfa.GetCurSel();
  if (cfa >= 1 && cfa <= static_cast<int>(std::size(kColourFilterChoices))) {
    request.cfa = kColourFilterChoices[cfa - 1];
  }

  const std::optional<FindCamera> camera = ShowLimits();
  if (camera) {
    DefectTable current;
    if (!m_cameras.ReadCameraTable(*camera, current)) return;
    request.limits = camera->limits;
    KeepCameraTable(request, camera->cameraId, current);
  }
  m_mapPath = m_temp.File("map.svg");
  request.mapPath = m_mapPath;
  m_reportPath = m_temp.File("report.html");
  request.reportPath = m_reportPath;
  request.version = NORRITH_VERSION_TEXT;
  request.commandLine = EquivalentCommand(request, camera ? camera->cameraId : 0);

  m_summary.SetWindowText("");
  m_foundTable.clear();
  m_progress.SetRange32(0, static_cast<int>(request.darkPaths.size() + request.flatPaths.size()));
  m_progress.SetPos(0);
  SetRunning(true);
  m_worker.Start(m_hWnd, std::move(request));
  OnFindProgress(0, 0);
}

void CFindDlg::OnStop() {
  m_worker.RequestStop();
  m_stopButton.EnableWindow(FALSE);
  m_phase.SetWindowText("Cancelling...");
}

LRESULT CFindDlg::OnFindProgress(WPARAM, LPARAM) {
  if (!m_worker.Running() || m_closeWhenDone) return 0;
  const FindWorker::Progress progress = m_worker.CurrentProgress();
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
    EndDialog(IDCANCEL);
    return 0;
  }
  if (outcome.status == FIND_CANCELLED) {
    m_phase.SetWindowText("Cancelled.");
    m_progress.SetPos(0);
    return 0;
  }
  if (outcome.status != FIND_OK) {
    m_phase.SetWindowText("");
    m_progress.SetPos(0);
    ShowError(FirstLine(outcome.messages));
    return 0;
  }
  m_phase.SetWindowText("Done.");
  m_foundTable = outcome.table;
  m_summary.SetWindowText(WithCrLf(outcome.messages).c_str());
  m_useButton.EnableWindow(TRUE);
  m_saveMapButton.EnableWindow(TRUE);
  m_openReportButton.EnableWindow(TRUE);
  return 0;
}

void CFindDlg::OnUseTable() {
  if (m_worker.Running()) return;
  m_chosenTable = m_foundTable;
  EndDialog(IDOK);
}

void CFindDlg::OnSaveMap() {
  std::string svg;
  if (!ReadWholeFile(m_mapPath, svg)) {
    ShowError("The map of the last run is gone from " + m_mapPath + ".");
    return;
  }
  const std::string path = ChooseMapFile(m_hWnd);
  if (path.empty()) return;
  std::string error;
  if (!WriteOutputFiles({{path, svg}}, error)) ShowError(error);
}

void CFindDlg::OnOpenReport() {
  // In the user's browser: whatever opens .html files.
  const auto opened = reinterpret_cast<INT_PTR>(
      ::ShellExecuteA(m_hWnd, "open", m_reportPath.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened <= 32) ShowError("No program opened the report " + m_reportPath + ".");
}

// Enter in a box must not close the dialog with a table the user never chose.
void CFindDlg::OnOK() {}

void CFindDlg::OnCancel() {
  if (m_worker.Running()) {
    // Closed when the run has stopped: the dialog never waits on it.
    m_closeWhenDone = true;
    m_worker.RequestStop();
    return;
  }
  EndDialog(IDCANCEL);
}
