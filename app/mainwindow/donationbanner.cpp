/*
 * Shows one of three fixed texts in a 35-pixel-high frame as bold, underlined rich text. Its label
 * ignores the mouse, so a left-button release anywhere on the frame reaches mouseReleaseEvent and
 * opens the donation page. The Close button only emits closeClicked and leaves hiding the banner
 * to its owner.
 */
#include "mainwindow/donationbanner.h"

#include "common/weblinks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QToolButton>

DonationBanner::DonationBanner(QWidget *parent)
    : QFrame(parent)
    , mLabel(new QLabel(this))
    , mClose(new QToolButton(this))
{
    setObjectName(QStringLiteral("D"));
    setFixedHeight(35);
    setToolTip(QStringLiteral("Click to Donate"));
    setCursor(Qt::PointingHandCursor);
    setProperty("stylerPanel", true); // takes the theme's panel look

    mLabel->setTextFormat(Qt::RichText);
    mLabel->setAlignment(Qt::AlignCenter);
    // Clicks go through the label to the banner.
    mLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    mClose->setObjectName(QStringLiteral("sbClose"));
    mClose->setText(QStringLiteral("Close"));
    mClose->setAutoRaise(true);
    // The arrow overrides the banner's pointing-hand cursor while over the button.
    mClose->setCursor(Qt::ArrowCursor);
    mClose->setToolTip(QString());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 4, 0);
    layout->addWidget(mLabel, 1);
    layout->addWidget(mClose);

    connect(mClose, &QToolButton::clicked, this, &DonationBanner::closeClicked);
    chooseText();
}

const QStringList &DonationBanner::texts()
{
    // Built once on first call and shared by every banner; callers get a reference.
    static const QStringList all{
        QStringLiteral("One day Orvo will be in every Qlik app market. "
                       "Help us make it better: please donate."),
        QStringLiteral("One day Orvo will be as famous as James Bond. "
                       "Help us make it better: please donate."),
        QStringLiteral("One day CNN and the BBC will talk about Orvo. "
                       "Help us make it better: please donate."),
    };
    return all;
}

void DonationBanner::chooseText(int index)
{
    // With three texts, index 3 or -1 picks a random index from 0 to 2, since bounded excludes its
    // upper limit.
    if (index < 0 || index >= texts().size())
        index = int(QRandomGenerator::global()->bounded(texts().size()));
    mIndex = index;
    mLabel->setText(QStringLiteral("<span style=\"font-family: Arial; font-size: 12pt; "
                                   "font-weight: bold; text-decoration: underline;\">%1</span>")
                        .arg(texts().at(index).toHtmlEscaped()));
}

QString DonationBanner::text() const
{
    // mIndex is -1 only before the first chooseText, and the constructor calls that.
    return mIndex >= 0 ? texts().at(mIndex) : QString();
}

void DonationBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // Requiring the release inside the frame lets a press that drags off the banner cancel the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        weblinks::openOrTell(this, weblinks::donationPage());
    QFrame::mouseReleaseEvent(event);
}
