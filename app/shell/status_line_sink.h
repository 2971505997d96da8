#pragma once
// CStatusLineSink: where the document and the store put their progress texts, messages and the wait cursor.
// It may be called from a worker thread (a background open): every call becomes a signal, which reaches the
// window on the UI thread.
#include <QObject>
#include <QString>
#include <mutex>
#include <string>

#include "core/util/status_sink.h"

class CStatusLineSink : public QObject, public qv::StatusSink {
  Q_OBJECT

 public:
  explicit CStatusLineSink(QObject* parent = nullptr) : QObject(parent) {}

  void SetStatusText(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void SetWaitCursor(bool on) override;
  // The window wrote a text of its own: the next text is sent even when it repeats the last one.
  void ForgetLast();

 signals:
  void statusText(const QString& text);
  void message(const QString& text);
  void waitCursor(bool on);

 private:
  std::mutex lock;
  std::string last;  // repeated texts (a percentage that did not move) are not sent again
};
