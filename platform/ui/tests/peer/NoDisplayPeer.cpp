// A window program: it shows a label on the display it is given.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel label("shown");
  label.show();
  return 0;
}
