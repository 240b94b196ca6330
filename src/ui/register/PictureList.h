#pragma once
// The picture list of the register's picture tab (ListView2): the current asset's pictures
// as 80 x 80 tiles with their names, and the picture commands (add, replace through the
// viewer, rename, delete). The entries appear at once with an empty frame; the tiles are
// drawn in the background, one picture's data read at a time, and kept per asset, so an
// asset with many large pictures opens without waiting and a second visit draws nothing.
#include "db/PictureStore.h"

#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QRect>
#include <QSet>
#include <QVariant>

namespace toreval {

class PictureList : public QListWidget
{
    Q_OBJECT
public:
    explicit PictureList(QWidget *parent = nullptr);
    ~PictureList() override;

    // Where a picture of the given size goes on its tile: the sunken frame (x, y, width,
    // height as the frame is drawn) and the rectangle the picture is stretched into.
    struct TileGeometry
    {
        QRect frame;
        QRect picture;
    };
    static TileGeometry tileGeometry(const QSize &picture);
    // The 80 x 80 tile of a picture, on the given face colour.
    static QImage drawTile(const QImage &picture, const QColor &face);
    // The fixed tile that stands for a GIF picture.
    static QImage gifTile(const QColor &face);
    // Decodes picture data no larger than needed for its tile and draws the tile; a null
    // image when the data cannot be read. Safe on any thread.
    static QImage makeTile(const QByteArray &data, const QString &extension, const QColor &face);

    // Rebuilds the list from the pictures of the asset (invalid: no asset).
    void load(const QVariant &mainId);
    int mainId() const { return m_mainId; }
    // Tiles still to be drawn for the list shown.
    int pendingTiles() const { return m_queue.size() + m_inFlight; }
    PictureRow rowOf(const QListWidgetItem *item) const;

    void addPicture();
    void replacePicture();
    void renamePicture();
    void deletePicture();

    // Forgets every kept tile (the data may have changed behind the program's back).
    static void clearTileCache();

signals:
    void tileShown(int id); // the tile of a picture has been drawn
    void tilesDone();       // every tile of the list shown is drawn

private:
    void pump();
    void schedulePump();
    void tileReady(int generation, int id, const QImage &tile);
    void askUnreadable();
    QListWidgetItem *itemOf(int id) const;
    bool removePicture(int id);

    int m_mainId = 0;
    int m_generation = 0;
    int m_inFlight = 0;
    QList<PictureRow> m_rows;
    QList<PictureRow> m_queue;
    QSet<int> m_readHere; // pictures a worker could not read: read on the GUI thread
    QList<int> m_unreadable;
    bool m_asking = false;
    bool m_pumpScheduled = false;
    bool m_readFailureShown = false; // a picture of the list could not be read, and the user was told
};

} // namespace toreval
