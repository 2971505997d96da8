/*
 * Turns StatusSink calls into Qt signals. A mutex-guarded last text suppresses repeated status
 * texts; a message or ForgetLast clears it, so the next text is always sent.
 */
#include "app/shell/status_line_sink.h"

void CStatusLineSink::SetStatusText(const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(lock);
    if (text == last) return;
    last = text;
  }
  emit statusText(QString::fromStdString(text));
}

void CStatusLineSink::ShowMessage(const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(lock);
    last.clear();
  }
  emit message(QString::fromStdString(text));
}

void CStatusLineSink::SetWaitCursor(bool on) { emit waitCursor(on); }

void CStatusLineSink::ForgetLast() {
  std::lock_guard<std::mutex> guard(lock);
  last.clear();
}
