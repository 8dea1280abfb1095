#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QToolButton;

// The donation banner along the top of the main window: one line of rich
// text; a click on it opens the donation page, its "Close" button hides it.
class DonationBanner : public QFrame
{
    Q_OBJECT
public:
    explicit DonationBanner(QWidget *parent = nullptr);

    // The three texts, one of which is shown.
    static const QStringList &texts();
    // Shows text `index` of texts(); a random one when index is out of range.
    void chooseText(int index = -1);
    int textIndex() const { return mIndex; }
    QString text() const;

    QToolButton *closeButton() const { return mClose; }

signals:
    void closeClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *mLabel;
    QToolButton *mClose;
    int mIndex = -1;
};
