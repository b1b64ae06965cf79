// The baseline for start-up: a bare Qt Widgets window with as many widgets as the getid window,
// of the same toolkit classes (a label, three line edits, two of them read-only, two buttons and
// a plain widget where the QR code goes), in one layout, and nothing else: no styling, no
// preferences, no device client.
// Usage: getid-bench-bare-window [WIDTH HEIGHT]   without a size the window keeps its own.
// The window under test opens at 600 x 800; the same size here makes the toolkit paint, flush
// and keep a backing store of as many pixels, so that the ratio shows what our window adds.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLineEdit);
  layout->addWidget(new QPushButton(QStringLiteral("Get ID")));
  layout->addWidget(new QLabel(QStringLiteral("ID")));
  auto* code = new QWidget;
  code->setMinimumSize(256, 256);
  layout->addWidget(code, 1);
  for (int i = 0; i < 2; ++i) {
    auto* readOnly = new QLineEdit;
    readOnly->setReadOnly(true);
    layout->addWidget(readOnly);
  }
  layout->addWidget(new QPushButton(QStringLiteral("Save QR Code")));
  if (argc == 3) window.resize(QString::fromLocal8Bit(argv[1]).toInt(),
                               QString::fromLocal8Bit(argv[2]).toInt());
  window.show();
  return app.exec();
}
