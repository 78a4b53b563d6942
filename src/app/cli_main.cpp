#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << QStringLiteral("Aufruf: quarvo-backup-cli [--ini PFAD] BEFEHL …\n");
    return 0;
}
