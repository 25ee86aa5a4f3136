#pragma once

#include <QObject>

// Shows the messages a link thread reports (a reply from an impossible station) as a message box on the
// window thread. The link thread only hands the text over and goes on waiting for its answer. While one
// box is open, further reports are not stacked on top of it.
class LinkErrorNotifier : public QObject {
public:
    // Installs itself as the link error handler; the destructor removes it again.
    LinkErrorNotifier();
    ~LinkErrorNotifier() override;

    // The box is closed from outside only in tests; the count lets them see what was shown.
    int BoxesShown() const { return boxesShown; }

private:
    void Show(const QString& text, const QString& caption);

    bool boxOpen = false;
    int boxesShown = 0;
};
