/*
 * Reads and writes the picture rows of T_ImageREC that belong to a main record: listing them with
 * the size of their data rather than the data, fetching the bytes, and adding, replacing, renaming
 * and deleting rows, each write inside a Transaction that is committed only once the statement has
 * succeeded. A row that holds only a file path can adopt the file: fileInFolder resolves the
 * stored path to a regular file inside the images folder, and adoptFile stores that file's bytes
 * in the row if it is still empty.
 */
#include "PictureStore.h"

#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace toreval {

QList<PictureRow> PictureStore::list(int mainId)
{
    QList<PictureRow> rows;
    // coalesce makes a NULL F_SETimage report size 0, which adoptFile reads as "no stored bytes".
    QSqlQuery q = m_db.exec(QStringLiteral("select F_ID, F_mainID, F_FileName, F_imagePath, F_FileExt, "
                                           "coalesce(length(F_SETimage), 0) from T_ImageREC "
                                           "where F_mainID = ? order by F_ID"),
                            {mainId});
    while (q.next()) {
        PictureRow r;
        r.id = q.value(0).toInt();
        r.mainId = q.value(1).toInt();
        r.name = q.value(2).toString();
        r.path = q.value(3).toString();
        r.extension = q.value(4).toString();
        r.dataSize = q.value(5).toLongLong();
        rows << r;
    }
    return rows;
}

QByteArray PictureStore::data(int id)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select F_SETimage from T_ImageREC where F_ID = ?"), {id});
    // Empty when no row has this id.
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

int PictureStore::add(int mainId, const QString &name, const QString &extension, const QByteArray &data)
{
    Transaction tx(m_db);
    const QString insert = QStringLiteral("insert into T_ImageREC(F_mainID, F_FileName, F_imagePath, F_FileExt, "
                                          "F_SETimage) values(?,?,?,?,?)");
    // F_imagePath is written empty because the bytes are held in the row itself.
    const QVariantList values{mainId, name, QString(), extension, data};
    const int id = int(m_db.insertReturningId(insert, values));
    // Throwing here happens before commit() is reached.
    if (id <= 0)
        throw DbError(QStringLiteral("the new picture got no F_ID"));
    tx.commit();
    return id;
}

bool PictureStore::replace(int id, const QString &extension, const QByteArray &data)
{
    Transaction tx(m_db);
    // Clearing F_imagePath stops the row from pointing at a file once its bytes are stored.
    QSqlQuery q = m_db.exec(QStringLiteral("update T_ImageREC set F_FileExt = ?, F_SETimage = ?, F_imagePath = ? "
                                           "where F_ID = ?"),
                            {extension, data, QString(), id});
    // True only when a row with this id existed; the commit runs either way.
    const bool found = q.numRowsAffected() > 0;
    tx.commit();
    return found;
}

bool PictureStore::rename(int id, const QString &name)
{
    Transaction tx(m_db);
    QSqlQuery q = m_db.exec(QStringLiteral("update T_ImageREC set F_FileName = ? where F_ID = ?"), {name, id});
    const bool found = q.numRowsAffected() > 0;
    tx.commit();
    return found;
}

bool PictureStore::remove(int id)
{
    Transaction tx(m_db);
    QSqlQuery q = m_db.exec(QStringLiteral("delete from T_ImageREC where F_ID = ?"), {id});
    const bool found = q.numRowsAffected() > 0;
    tx.commit();
    return found;
}

QString PictureStore::fileInFolder(const QString &storedPath, const QString &imagesFolder)
{
    QString path = storedPath.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return {};
    // An absolute path (C:/..., //server/..., /...) names a file of this folder by its name
    // alone: such a path was written on another system or another installation.
    const bool absolute = path.startsWith(QLatin1Char('/'))
                          || (path.size() > 1 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter());
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (absolute && !parts.isEmpty())
        parts = parts.mid(parts.size() - 1);
    parts.removeAll(QStringLiteral("."));
    // Any ".." part is refused, so "sub/../x.jpg" yields an empty result.
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return {};
    const QString folder = QFileInfo(imagesFolder).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist.
    if (folder.isEmpty())
        return {};
    // Links are followed only as far as they stay inside the folder.
    const QFileInfo file(QDir(folder).filePath(parts.join(QLatin1Char('/'))));
    const QString real = file.canonicalFilePath();
    // The trailing slash keeps a folder "/img" from matching "/img2/a.jpg"; isFile rejects
    // directories.
    if (real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return {};
    return real;
}

QByteArray PictureStore::adoptFile(const PictureRow &row, const QString &imagesFolder)
{
    // A row that already has bytes, or a file that is missing, unreadable or empty, yields an
    // empty result.
    if (row.dataSize > 0)
        return {};
    const QString candidate = fileInFolder(row.path, imagesFolder);
    if (candidate.isEmpty())
        return {};
    QFile file(candidate);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    Transaction tx(m_db);
    // Only while the row still lacks its data (another workstation may have stored it).
    m_db.exec(QStringLiteral("update T_ImageREC set F_SETimage = ? where F_ID = ? "
                             "and (F_SETimage is null or length(F_SETimage) = 0)"),
              {bytes, row.id});
    tx.commit();
    // The bytes are returned even when the update matched nothing because the row already had
    // data.
    return bytes;
}

} // namespace toreval
