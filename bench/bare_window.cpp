// The baseline for start-up: a bare Qt Widgets window with one label, nothing else.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("ID"));
  label.show();
  return app.exec();
}
