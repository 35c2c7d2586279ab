#pragma once

#include <QApplication>

namespace hlm {

// The program's application object. Qt lets no exception pass through its
// event dispatch; this one catches whatever escapes an event handler (a slot
// run by a queued signal or a timer included) and hands it to the crash
// reporter, and the event loop goes on.
class HLMApplication : public QApplication {
public:
    HLMApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// "QPushButton "btnBug", event MouseButtonRelease": what was being delivered.
QString DescribeDelivery(const QObject* receiver, const QEvent* event);

} // namespace hlm
