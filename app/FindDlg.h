// The find dialog, opened from the main dialog's system menu: dark and flat
// frames in, the proposed table out to the main dialog's box. It never
// writes to a camera: that stays Overwrite's, with its check and question.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/DetectedCamera.h"
#include "app/FindWorker.h"
#include "app/TempFolder.h"
#include "defects/DefectTable.h"
#include "framework/AfxControls.h"
#include "framework/AfxDialog.h"

// The lists' columns, in dialog units: the name, then (darks) the exposure, then the folder.
constexpr int K_FLAT_TAB_STOPS[] = {110};
constexpr int K_DARK_TAB_STOPS[] = {110, 150};

// The find dialog's lists and settings, kept by the main dialog from one
// opening to the next while Norrith runs.
struct FindSettings {
  std::vector<std::string> darkRows, flatRows;
  int colourChoice = 0;         // Auto
  std::string sigmaText;        // empty: the default
  std::string useExposureText;  // empty: none, the longest exposure given
};

class CFindDlg : public CDialog {
 public:
  CFindDlg(CWnd* owner, const DetectedCamera& cameras, FindSettings& settings);

  // After DoModal gave IDOK: the table the user chose to use.
  const std::string& ChosenTable() const { return m_chosenTable; }

  // The camera was detected again after a link event: the limits line
  // follows it, and a result found for another camera is marked.
  void CameraChanged();

  // Closed during a run: hidden, its inputs kept, it ends when the run has stopped.
  bool Closing() const { return m_closeWhenDone; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override;

  void OnAddDark() { AddFiles(m_darkList, "Dark frames"); }
  void OnAddFlat() { AddFiles(m_flatList, "Flat frames"); }
  void OnRemoveDark() { RemoveSelected(m_darkList); }
  void OnRemoveFlat() { RemoveSelected(m_flatList); }
  // The exposure box's time goes to the selected dark frames, or to those without one.
  void OnSetExposure();
  void OnFind();
  void OnStop();
  void OnUseTable();
  void OnSaveMap();
  void OnOpenReport();
  void OnSaveReport();
  // Copies a file of the last run to where the user chooses.
  void SaveRunFile(const std::string& from, const std::string& what, std::string (*choose)(HWND));
  // A list, the filter or the threshold changed: a result of other inputs is out of date.
  void OnInputsChanged();
  LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
  LRESULT OnFindProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnFindDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void AddFiles(CListBox& list, const char* title);
  void RemoveSelected(CListBox& list);
  // A frame file's row, or a folder's frame files; those listed already go to `repeated`.
  void AddPath(CListBox& list, const std::string& path, std::vector<std::string>& repeated);
  // Whether either list holds the file.
  bool Listed(const std::string& path) const;
  void TellRepeated(const std::vector<std::string>& repeated);
  void ShowCounts();
  // The list scrolls sideways as far as its widest row reaches: folders that
  // differ only at their end can be told apart.
  void FitListExtent(const CListBox& list, const int* stops, int count);
  std::vector<std::string> ListedFiles(const CListBox& list) const;
  // The dark frames by their stated exposures, and the exposure of use,
  // into the request; false, with the refusal, for a time not understood.
  bool ReadDarkFrames(FindRequest& request, std::string& error) const;
  // Shows where the limits will come from; the camera, when usable.
  std::optional<FindCamera> ShowLimits();
  void SetRunning(bool running);
  const char* AwaitedText() const;
  void FocusOn(HWND control);
  void ShowError(const std::string& message);
  // Every box of this dialog is its own, and the main dialog stays disabled
  // whatever a box's closing does to its owner.
  int Box(const std::string& text, UINT type);
  void KeepOwnerDisabled();
  void ClearResult();
  FindSettings CurrentInputs() const;
  // True when a result is showing and was found from the inputs now shown.
  bool ResultCurrent() const;
  void EndWith(int result);
  // The phase line for a finished result: marked when the camera it was
  // found for is no longer the one connected.
  void ShowResultPhase();
  // What "Use this table" does with the camera usable now: use the table,
  // ask `question` first, or stop (refused or failed, told already).
  enum class UseCheck { Use, Ask, Stop };
  UseCheck CheckUse(const std::optional<FindCamera>& now, std::string& question);
  // The entries of the camera's table `held` the found table does not cover, told; "" when none.
  std::string LeftOutText(const DefectTable& held) const;
  // The found table's entries outside a sensor of these limits, told; "" when none.
  std::string EntriesBeyond(const DefectLimits& limits) const;

  const DetectedCamera& m_cameras;
  FindSettings& m_settings;
  FindSettings m_resultInputs;  // what the shown result was found from
  FindWorker m_worker;
  TempFolder m_temp;
  std::string m_chosenTable;
  std::string m_foundTable;
  DefectTable m_foundEntries;              // the same table, as entries
  std::optional<DefectTable> m_keptTable;  // the camera's table the run kept, as it read it
  bool m_haveResult = false;
  // The camera the result was found for, with its limits and kept table;
  // none when it was found from the frames alone.
  std::optional<FindCamera> m_resultCamera;
  std::string m_darkFolder, m_flatFolder;  // where each list's Add last chose frames
  std::string m_mapPath;                   // the last run's map, in m_temp
  std::string m_reportPath;                // and its report
  bool m_closeWhenDone = false;
  bool m_endingSession = false;

  CListBox m_darkList;
  CListBox m_flatList;
  CComboBox m_cfa;
  CEdit m_sigma;
  CEdit m_darkExposure;
  CEdit m_useExposure;
  CStatic m_limits;
  CButton m_findButton;
  CButton m_stopButton;
  CProgressCtrl m_progress;
  CStatic m_phase;
  CEdit m_summary;
  CStatic m_longest;  // an exposure series' longest exposure covered, above the summary
  CButton m_useButton;
  CButton m_saveMapButton;
  CButton m_openReportButton;
  CButton m_saveReportButton;
};
