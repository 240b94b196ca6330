#pragma once
// The data sources a template can read, with their fields, and the system values ([DATE],
// [PAGE#]...). A field is dragged onto a band, or double-clicked to land in the current band.

#include <QTreeWidget>

namespace toreval {

class DataSourceRegistry;

class DesignFieldTree : public QTreeWidget
{
    Q_OBJECT
public:
    enum Role {
        ExpressionRole = Qt::UserRole + 1, // the text a dropped field gets
        SourceRole,                        // its data source (empty for system values)
    };

    explicit DesignFieldTree(DataSourceRegistry *registry, QWidget *parent = nullptr);

    // Reads the sources again (bindings may have changed) with the report's variables.
    void reload(const QStringList &reportVariables = {});
    // The item of a field, or nullptr.
    QTreeWidgetItem *fieldItem(const QString &source, const QString &field) const;

signals:
    void fieldActivated(const QString &expression, const QString &source);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;

private:
    DataSourceRegistry *m_registry;
};

} // namespace toreval
