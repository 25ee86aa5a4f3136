#pragma once

#include <QObject>

#include "comm/LinkErrorSink.h"

// Shows the messages a link thread reports (a reply from an impossible station) as a message box on the
// window thread. The link thread only hands the text over and goes on waiting for its answer. While one
// box is open, further reports are not stacked on top of it.
class LinkErrorNotifier : public QObject {
public:
    // The sink to give the links. It may be called from any thread and outlive the notifier: once the
    // notifier is gone, what it is handed is shown nowhere.
    LinkErrorSink Sink();

    // The box is closed from outside only in tests; the count lets them see what was shown.
    int BoxesShown() const { return boxesShown; }

private:
    void Show(const QString& text, const QString& caption);

    bool boxOpen = false;
    int boxesShown = 0;
};
