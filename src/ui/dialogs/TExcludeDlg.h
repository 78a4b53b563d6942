#pragma once

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QThread;
class TCustomBackupFile;
class TUserPrompts;

// "Ausschlüsse": the exclusion masks of a set, a list with add, change and remove, ready entries to pick, and a
// preview of what the masks leave out of the current sources, measured in the background.
class TExcludeDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 281;

    // A ready entry: its caption and the masks it adds.
    struct TReadyEntry
    {
        QString Caption;
        QStringList Masks;
    };
    static const std::vector<TReadyEntry> &ReadyEntries();

    // The sources and subdirectory flag are those the preview measures.
    TExcludeDlg(TUserPrompts &prompts, const QStringList &sources, bool withSubdirs, QWidget *parent = nullptr);
    ~TExcludeDlg() override;

    QStringList Masks() const;
    void SetMasks(const QStringList &masks);

    // The buttons' work: the mask in EditMask is added or replaces the selected one (a bad mask is refused with
    // its reason); the selected one is removed; a ready entry adds those of its masks the list lacks.
    void ButtonAddClick();
    void ButtonChangeClick();
    void ButtonRemoveClick();
    void AddReadyEntry(int index);

    // Shows a help topic; without it "&Hilfe" does nothing.
    std::function<void(int)> OnHelp;

    // ActionExclude: edits the set's masks for its sources; with OK the set's EXCLUDE takes them. True when stored.
    static bool ExecuteForSet(QWidget *parent, TCustomBackupFile &record, TUserPrompts &prompts,
                              const std::function<int(TExcludeDlg &)> &exec = {});

    QListWidget *ListMasks;
    QLineEdit *EditMask;
    QPushButton *ButtonAdd;
    QPushButton *ButtonChange;
    QPushButton *ButtonRemove;
    QPushButton *ButtonReady;
    QLabel *LabelPreview;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;

Q_SIGNALS:
    // The preview's text once it is measured for the masks as they are now.
    void PreviewReady(const QString &text);

private:
    void StartPreview();
    void UpdateButtons();
    bool AcceptMask(QString &mask);

    TUserPrompts &FPrompts;
    QStringList FSources;
    bool FWithSubdirs;
    // The measurement under way; a newer one tells the older to stop.
    std::shared_ptr<std::atomic<bool>> FStop;
    std::vector<QThread *> FThreads;
    int FGeneration = 0;
};
