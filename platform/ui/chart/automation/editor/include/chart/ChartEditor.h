#pragma once
// The "Chart Editor": a page per part of the chart with a field per property that the
// chart's automation face reads and writes, made from the face's own member tables.
// OK writes the changed fields by name; Cancel leaves the chart as it was.
#include <QDialog>
#include <QString>
#include <vector>

#include "com/ComPtr.h"
#include "ui/DialogService.h"

class QFormLayout;
class QTabWidget;
class QWidget;

namespace chart {

class ChartEditor : public QDialog, public ui::ModalDialog {
 public:
  explicit ChartEditor(IDispatch* chart, QWidget* parent = nullptr);

  std::string name() const override { return "Chart Editor"; }
  void runModal(const std::function<void()>& onShown) override;
  bool isShown() const override { return isVisible(); }
  void hide() override { reject(); }

 private:
  struct Field {
    QString path;  // "Axis.Left.Minimum"
    QWidget* editor;
    QString initial;
  };

  void addPage(IDispatch* object, const QString& path);
  void addFields(IDispatch* object, const QString& path, const QString& label, QFormLayout& form, bool withParts);
  void apply();

  com::ComPtr<IDispatch> chart_;
  QTabWidget* pages_;
  std::vector<Field> fields_;
};

// Shows the editor through the dialog service; true when it was closed with OK.
bool editChart(IDispatch* chart);

}  // namespace chart
