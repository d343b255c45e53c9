/*
 * Builds a form from the automation member tables and writes the edits back by member name. The
 * constructor starts addPage at the root; it makes a tab for an object or descends into its parts,
 * while addFields creates the widgets and records each in fields_ with its dotted path and
 * starting text. On OK, apply compares the widgets with those starting texts and follows the path
 * from chart_ again for each changed one. editChart hands the dialog to the dialog service, which
 * uses runModal to wait for the end.
 */
#include "chart/ChartEditor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <sstream>

#include "com/Dispatch.h"
#include "interfaces/TeeChart.h"

namespace chart {

namespace {

// The member table of one of the chart's objects.
const com::dispatch::Table* tableOf(IDispatch* object) {
  struct Known {
    IID iid;
    const com::dispatch::Table& table;
  };
  using com::dispatch::tableOf;
  static const Known known[] = {
      {ITChart::iid, tableOf<ITChart>()},       {IAxes::iid, tableOf<IAxes>()},
      {IAxis::iid, tableOf<IAxis>()},           {IAxisLabels::iid, tableOf<IAxisLabels>()},
      {IAxisTitle::iid, tableOf<IAxisTitle>()}, {ITitles::iid, tableOf<ITitles>()},
      {ILegend::iid, tableOf<ILegend>()},       {IPanel::iid, tableOf<IPanel>()},
      {IAspect::iid, tableOf<IAspect>()},       {IPen::iid, tableOf<IPen>()},
      {IBrush::iid, tableOf<IBrush>()},         {IChartFont::iid, tableOf<IChartFont>()},
  };
  for (const Known& k : known) {
    // Only the success of the query matters; the ComPtr gives back the reference that came with
    // it.
    com::ComPtr<IUnknown> answer;
    if (object->QueryInterface(k.iid, answer.outVoid()) == S_OK) return &k.table;
  }
  // Null makes addPage and addFields pass over the object, so an interface has to be listed above
  // to appear in the editor.
  return nullptr;
}

// A property read without arguments: its returned value's type.
const com::dispatch::Param* plainGetter(const com::dispatch::Member& m) {
  // The return value has to be the one parameter, so an indexed property, which also takes its
  // index, does not count.
  if (m.kind != DISPATCH_PROPERTYGET || m.paramCount != 1) return nullptr;
  return m.params[0].dir == com::dispatch::Dir::RetVal ? &m.params[0] : nullptr;
}

com::ComPtr<IDispatch> member(IDispatch* object, const char* name) {
  return com::ComPtr<IDispatch>(com::getProperty(object, name).pdispVal);
}

QString joined(const QString& path, const char* name) { return path.isEmpty() ? name : path + "." + name; }

}  // namespace

ChartEditor::ChartEditor(IDispatch* chart, QWidget* parent) : QDialog(parent), chart_(chart) {
  setWindowTitle("Chart Editor");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);
  addPage(chart, QString());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("Cancel");
  layout->addWidget(buttons);
  // apply comes first, so the chart already has its new values when accept ends the wait in
  // runModal.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The chart's own properties have a page, each of its parts another with the properties
// of its own parts; a part made only of parts (the axes) gives a page to each of them.
void ChartEditor::addPage(IDispatch* object, const QString& path) {
  const com::dispatch::Table* table = tableOf(object);
  if (!table) return;
  const bool root = path.isEmpty();
  // True when at least one plain value can be both read and written; getter and setter are matched
  // by their shared DISPID.
  const bool own = std::any_of(table->members, table->members + table->count, [&](const auto& m) {
    const auto* value = plainGetter(m);
    return value && value->vt != VT_DISPATCH && table->find(m.id, DISPATCH_PROPERTYPUT);
  });
  if (own) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    addFields(object, path, QString(), *form, !root);
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    pages_->addTab(scroll, root ? "Chart" : path);
  }
  // The page of a part already holds the fields of its inner parts, because addFields ran with
  // withParts set. Descending here would show them a second time.
  if (own && !root) return;
  for (std::size_t i = 0; i < table->count; ++i) {
    const auto& m = table->members[i];
    const auto* value = plainGetter(m);
    if (value && value->vt == VT_DISPATCH) addPage(member(object, m.name), joined(path, m.name));
  }
}

void ChartEditor::addFields(IDispatch* object, const QString& path, const QString& label, QFormLayout& form,
                            bool withParts) {
  const com::dispatch::Table* table = tableOf(object);
  if (!table) return;
  for (std::size_t i = 0; i < table->count; ++i) {
    const auto& m = table->members[i];
    const auto* value = plainGetter(m);
    if (!value) continue;
    if (value->vt == VT_DISPATCH) {
      // On the page "Axis.Left" the path grows to "Axis.Left.Labels.Font.Size" while the label
      // shows just "Labels.Font.Size".
      if (withParts) addFields(member(object, m.name), joined(path, m.name), joined(label, m.name), form, true);
      continue;
    }
    if (!table->find(m.id, DISPATCH_PROPERTYPUT)) continue;
    const com::Variant current = com::getProperty(object, m.name);
    Field field{joined(path, m.name), nullptr, {}};
    if (value->vt == VT_BOOL) {
      auto* box = new QCheckBox;
      box->setChecked(current.boolVal != 0);
      field.editor = box;
      field.initial = box->isChecked() ? "1" : "0";
    } else {
      auto* edit = new QLineEdit(QString::fromStdString(current.toString()));
      field.editor = edit;
      // Read back from the widget, so that a change the line edit itself makes to the text does
      // not count as an edit in apply.
      field.initial = edit->text();
    }
    field.editor->setObjectName(field.path);
    form.addRow(joined(label, m.name), field.editor);
    fields_.push_back(field);
  }
}

void ChartEditor::apply() {
  for (const Field& field : fields_) {
    const auto* box = qobject_cast<QCheckBox*>(field.editor);
    const QString text = box ? (box->isChecked() ? "1" : "0") : static_cast<QLineEdit*>(field.editor)->text();
    if (text == field.initial) continue;
    // "Axis.Left.Minimum" has its last dot at 9: the loop walks from the chart to Axis and then
    // Left, and "Minimum" is put there. A property of the chart itself gives -1, so the loop is
    // skipped and mid(0) is the whole name.
    const int dot = field.path.lastIndexOf('.');
    com::ComPtr<IDispatch> owner = chart_;
    std::istringstream names(field.path.left(dot).toStdString());
    for (std::string name; dot > 0 && std::getline(names, name, '.');) owner = member(owner, name.c_str());
    const std::string name = field.path.mid(dot + 1).toStdString();
    // A refused value is reported with its path, and the loop goes on to the remaining fields.
    try {
      com::putProperty(owner, name, box ? com::Variant(box->isChecked()) : com::Variant(text.toStdString()));
    } catch (const com::ComError& error) {
      ui::msgBox(field.path.toStdString() + ": " + error.what(), ui::vbExclamation, "Chart Editor");
    }
  }
}

void ChartEditor::runModal(const std::function<void()>& onShown) {
  QEventLoop loop;
  // Connected before open, so that no end of the dialog is missed.
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  open();
  // Queued on the loop, so onShown runs from inside exec, once the dialog is open and the loop can
  // be quit.
  if (onShown) QMetaObject::invokeMethod(&loop, onShown, Qt::QueuedConnection);
  // If the dialog has already closed, finished has been sent and nothing would quit the loop any
  // more.
  if (isVisible()) loop.exec();
}

bool editChart(IDispatch* chart) {
  ChartEditor editor(chart);
  ui::showModal(editor);
  return editor.result() == QDialog::Accepted;
}

}  // namespace chart
