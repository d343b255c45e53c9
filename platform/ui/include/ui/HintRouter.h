#pragma once
// The application's one hint handler: the hint (tool tip, else status tip) of the widget
// under the mouse reaches it on entering and leaving, and when that widget's hint changes.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace ui {

class HintRouter : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const QString& hint)>;

  HintRouter();
  ~HintRouter() override;

  // Returns the handler it replaces, to be put back later.
  Handler setHandler(Handler handler);
  QString hint() const { return hint_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void route(QWidget* widget);

  Handler handler_;
  QPointer<QWidget> hovered_;
  QString hint_;
};

}  // namespace ui
