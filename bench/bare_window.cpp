// The baseline for start-up: a bare Qt Widgets window with one label, nothing else.
// Usage: getid-bench-bare-window [WIDTH HEIGHT]   without a size the label keeps its own.
// The window under test opens at 600 x 800; the same size here makes the toolkit paint, flush
// and keep a backing store of as many pixels, so that the ratio shows what our window adds.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("ID"));
  if (argc == 3) label.resize(QString::fromLocal8Bit(argv[1]).toInt(),
                              QString::fromLocal8Bit(argv[2]).toInt());
  label.show();
  return app.exec();
}
