#include "PictureStore.h"

#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace toreval {

QList<PictureRow> PictureStore::list(int mainId)
{
    QList<PictureRow> rows;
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
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

int PictureStore::add(int mainId, const QString &name, const QString &extension, const QByteArray &data)
{
    Transaction tx(m_db);
    const QString insert = QStringLiteral("insert into T_ImageREC(F_mainID, F_FileName, F_imagePath, F_FileExt, "
                                          "F_SETimage) values(?,?,?,?,?)");
    const QVariantList values{mainId, name, QString(), extension, data};
    const int id = int(m_db.insertReturningId(insert, values));
    if (id <= 0)
        throw DbError(QStringLiteral("the new picture got no F_ID"));
    tx.commit();
    return id;
}

bool PictureStore::replace(int id, const QString &extension, const QByteArray &data)
{
    Transaction tx(m_db);
    QSqlQuery q = m_db.exec(QStringLiteral("update T_ImageREC set F_FileExt = ?, F_SETimage = ?, F_imagePath = ? "
                                           "where F_ID = ?"),
                            {extension, data, QString(), id});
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

QByteArray PictureStore::adoptFile(const PictureRow &row, const QString &imagesFolder)
{
    if (row.dataSize > 0 || row.path.trimmed().isEmpty())
        return {};
    QStringList candidates{row.path};
    // A path written on another system (C:\...\images\x.jpg): the file of that name here.
    const QString fileName = QString(row.path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    if (!fileName.isEmpty())
        candidates << QDir(imagesFolder).filePath(fileName);
    for (const QString &candidate : candidates) {
        QFileInfo info(candidate);
        if (!info.isAbsolute() || !info.isFile())
            continue;
        QFile file(candidate);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty())
            continue;
        Transaction tx(m_db);
        // Only while the row still lacks its data (another workstation may have stored it).
        m_db.exec(QStringLiteral("update T_ImageREC set F_SETimage = ? where F_ID = ? "
                                 "and (F_SETimage is null or length(F_SETimage) = 0)"),
                  {bytes, row.id});
        tx.commit();
        return bytes;
    }
    return {};
}

} // namespace toreval
