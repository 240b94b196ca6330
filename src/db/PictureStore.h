#pragma once
// The pictures of an asset (T_ImageREC). The picture itself is kept in the row
// (F_SETimage), so every workstation sees it and a backup holds it; F_imagePath only
// names the file a picture came from in older registers. Listing reads no picture data:
// the data of one picture is read when it is needed.
#include <QByteArray>
#include <QList>
#include <QString>

namespace toreval {

class Database;

struct PictureRow
{
    int id = 0;
    int mainId = 0;
    QString name;      // F_FileName
    QString path;      // F_imagePath
    QString extension; // F_FileExt, with its dot
    qint64 dataSize = 0; // bytes of F_SETimage (0: none kept)
};

class PictureStore
{
public:
    explicit PictureStore(Database &db) : m_db(db) {}

    // The pictures of an asset in the order they were added.
    QList<PictureRow> list(int mainId);
    QByteArray data(int id);
    // The new row's F_ID.
    int add(int mainId, const QString &name, const QString &extension, const QByteArray &data);
    // New picture data for a row; its name stays. False when the row is gone.
    bool replace(int id, const QString &extension, const QByteArray &data);
    bool rename(int id, const QString &name);
    // Removes the row and its data. False when it was already gone.
    bool remove(int id);

    // A row whose data is missing but whose F_imagePath names a file of imagesFolder (the
    // program's own pictures folder; see fileInFolder) that can be read: the file's bytes are
    // stored into the row and returned. Empty when nothing could be read.
    QByteArray adoptFile(const PictureRow &row, const QString &imagesFolder);
    // The file of imagesFolder that a stored path names, or empty: a relative name inside the
    // folder, or, for an absolute path (written on another system or installation), the file
    // of its name in the folder. A name with "..", or one that leads out of the folder through
    // a link, or to anything but a regular file, names nothing.
    static QString fileInFolder(const QString &storedPath, const QString &imagesFolder);

private:
    Database &m_db;
};

} // namespace toreval
