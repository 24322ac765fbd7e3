// The yardstick for Utaba's start-up: the smallest Qt Widgets program that runs one dialog
// modally and ends.
#include <QApplication>
#include <QDialog>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Minimal"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(300, 120);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
