#pragma once
// Column titles of a data grid: centred captions, a second title row for
// captions written "group|title" (the group drawn once over all neighbouring
// columns of that group) and sort markers on any number of columns.
#include <QHash>
#include <QHeaderView>

namespace toreval {

class GridHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    enum Marker { NoMarker = 0, Ascending = 1, Descending = 2 };

    explicit GridHeaderView(QWidget *parent = nullptr);

    void setMarker(int logical, Marker marker);
    Marker marker(int logical) const { return Marker(m_markers.value(logical, NoMarker)); }
    void clearMarkers();

    // True when some shown caption has a group part (two title rows).
    bool hasTwoRows() const;
    // Height of one title row.
    int rowHeight() const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption(int logical) const;
    void drawPanel(QPainter *painter, const QRect &rect, int logical, const QString &text, bool withMarker) const;

    QHash<int, int> m_markers;
    int m_paintedOffset = 0;
};

} // namespace toreval
