#pragma once

#include <QWidget>

class QLabel;
class TShareDM;

// The operation guide: eight links, each opening a help page of "UserGuide/" beside the program.
class TFrameUserGuide : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameUserGuide(TShareDM &dm, QWidget *parent = nullptr);

    QLabel *Link(int index) const { return m_links.value(index); }
    static QStringList Captions();
    static QStringList Pages();
    // Opens page `index` (0..7).
    void OpenPage(int index);

    // Room for the eight links, whatever the font.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void PlaceLinks();

    TShareDM &m_dm;
    QList<QLabel *> m_links;
    QSize m_minimumSize;
};
