#pragma once

#include "engine/restore/TRestoreQuestions.h"

class QWidget;

// The restorer's questions as message boxes: "Überschreiben", "Beide behalten", "Überspringen" with
// "Für alle weiteren Dateien", and the password entry when the set's password does not open the archive.
class TRestoreQuestionBox final : public TRestoreQuestions
{
public:
    explicit TRestoreQuestionBox(QWidget *parent);
    TOverwriteChoice AskOverwrite(const QString &path) override;
    std::optional<QString> AskPassword(const QString &archive) override;

private:
    QWidget *FParent;
};
