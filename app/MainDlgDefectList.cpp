// The edit box's lines, read and checked against the cached camera limits.
#include <cstring>
#include <string_view>

#include "app/MainDlg.h"
#include "defects/DefectListParser.h"

// Returns true with the table left as it was when the box has no lines, so a caller checks for an
// empty table itself. The first refused line is reported and ends the parse with false; lines
// before it have already gone through the parser, which was given the same table.
bool CMainDlg::ParseDefectList(DefectTable& table) {
  const int lineCount = m_defectEdit.GetLineCount();
  if (lineCount <= 0) return true;

  const DefectLimits limits = m_detected.Limits();
  DefectListParser parser(limits, table);
  for (int line = 0; line < lineCount; ++line) {
    // Only a line's first 100 characters are ever looked at.
    char buffer[DEFECT_LINE_READ_CHARS] = {};
    // The edit control reads the buffer's capacity from its first WORD, and the text it copies has
    // no terminating null: only the returned length bounds it.
    const WORD size = static_cast<WORD>(DEFECT_LINE_READ_CHARS);
    std::memcpy(buffer, &size, sizeof(size));
    int length = m_defectEdit.GetLine(line, buffer);
    if (length <= 0) continue;
    if (length > static_cast<int>(DEFECT_LINE_READ_CHARS)) length = static_cast<int>(DEFECT_LINE_READ_CHARS);

    const LineVerdict verdict = parser.ParseLine(std::string_view(buffer, static_cast<std::size_t>(length)));
    if (IsRefusal(verdict)) {
      const LineRefusalText text = DescribeRefusal(verdict, limits);
      ReportLineError(line, length, text.message.c_str(), text.caption.c_str());
      return false;
    }
  }
  return true;
}

void CMainDlg::ReportLineError(int line, int length, const char* message, const char* caption) {
  if (line >= m_defectEdit.GetLineCount()) return;
  const int lineStart = m_defectEdit.LineIndex(line);
  m_defectEdit.SetFocus();
  // Selects the refused line's characters, at most as many as were read.
  m_defectEdit.SetSel(lineStart, lineStart + length);

  CString text;
  text.Format("Error in line %u. \n%s", static_cast<unsigned>(line) + 1, message);
  MessageBox(text, caption, MB_ICONERROR);
}
