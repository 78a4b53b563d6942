#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QTreeWidgetItem;
#include "engine/TExcludeMasks.h"
#include "ui/common/TListViewExt.h"
class TSizeThread;

// The rows of a source list view seen as a list of strings: the path in the first column, the type name
// and the size in the others. Also measures the sizes, one row at a time, without blocking the UI.
class TListViewStrings final : public QObject
{
    Q_OBJECT
public:
    explicit TListViewStrings(QObject *parent = nullptr);
    ~TListViewStrings() override;

    TListViewExt *ListView() const { return FListView; }
    void SetListView(TListViewExt *view);

    // String list operations; rows are read in the order the view shows them (sorted by path).
    int Count() const;
    QString Get(int index) const;
    void Put(int index, const QString &text);
    void Add(const QString &text);
    void Insert(int index, const QString &text);
    void Delete(int index);
    void Clear();
    void Assign(const QStringList &strings);
    QStringList Strings() const;
    int IndexOf(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    bool ShowSize() const { return FShowSize; }
    void SetShowSize(bool on);
    bool IncludeSubDirs = false;
    // What the sizes leave out, as the backup does; rows measured already are measured again when it changes.
    const TExcludeMasks &Exclude() const { return FExclude; }
    void SetExclude(const QStringList &masks);
    bool KeepEvents = false;
    TSizeThread *SizeJob() const { return FSizeJob; }

    void FillRow(QTreeWidgetItem *row);
    void RefreshRows();

    static QString UnknownSize() { return QStringLiteral("? KB"); }
    static QString FormatSize(double bytes);
    // Bytes below Path; "." folders and what the masks leave out are never entered. Stops early, with a partial
    // result, when Interrupted says so; pending window messages run after every entry.
    static double DirectorySize(const QString &path, bool recurse, const std::function<bool()> &interrupted,
                                const TExcludeMasks &exclude = {});

    // One step of the size job; runs on the UI thread.
    void SizeStep();

Q_SIGNALS:
    // A row was added, removed or edited, or the selection changed; not raised per row while the list is
    // cleared or assigned as a whole with KeepEvents.
    void Changed();

private:
    void StopJob();
    static double TreeSize(const QString &root, const QString &path, bool recurse,
                           const std::function<bool()> &interrupted, const TExcludeMasks &exclude);
    void ReapStoppedJobs();
    QTreeWidgetItem *AppendRow(const QString &text);
    bool EventsHeld() const { return FBulk > 0; }

    QPointer<TListViewExt> FListView;
    bool FShowSize = false;
    TExcludeMasks FExclude;
    TSizeThread *FSizeJob = nullptr;
    std::vector<TSizeThread *> FStoppedJobs;
    int FBulk = 0;
    bool FInStep = false;
    bool FFilling = false;
};
