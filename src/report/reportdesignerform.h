// The template designer: a canvas in millimetres showing the bands and their
// objects as they print; a list of every object by band (hidden and covered ones
// too); select, move (several at once) and resize objects; add and delete named
// objects; a properties panel (font, colour, alignment); a picker of the
// program's fields and variables by their Persian names; band and page setup;
// undo, one step per change; a preview of a real document; save written
// atomically to the same file.
#pragma once

#include "report/core/reportlayout.h"
#include "report/core/reportmodel.h"

#include <QDialog>
#include <functional>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QTreeWidget;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TDesignerObjectItem;

class TReportDesignerForm : public QDialog {
  Q_OBJECT
public:
  // Opens the file; a missing (or unreadable) file opens defaultLayout, which is
  // then saved under the file's name. fields: what the picker offers, e.g.
  // frxDBDataset1."Row" and variable names.
  TReportDesignerForm(const QString &path, const Report::ReportTemplate &defaultLayout, const QStringList &fields,
                      QWidget *parent = nullptr);
  ~TReportDesignerForm() override;

  const Report::ReportTemplate &currentTemplate() const { return m_tpl; }
  bool openedDefault() const { return m_openedDefault; }
  QString selectedObject() const { return m_selected; }
  QStringList selectedObjects() const { return m_selection; }
  void selectObject(const QString &name);
  void selectObjects(const QStringList &names);
  // What the preview action shows: the template as it is now with real data.
  using Previewer = std::function<Report::ReportDocument(const Report::ReportTemplate &)>;
  void setPreviewer(Previewer previewer);
  // Saves to the file; on failure says so and the old file stays as it was.
  bool save();
  bool isModified() const { return m_modified; }
  QGraphicsView *view() const { return m_view; }

  // Called by the canvas when an object was dragged or resized (mm, within its band).
  void objectGeometryChanged(const QString &name, const QRectF &rect);
  // Several objects dragged together: stored together, one undo step.
  void objectsGeometryChanged(const QVector<QPair<QString, QRectF>> &changes);

protected:
  // Opens with the whole width of the page in view.
  void showEvent(QShowEvent *event) override;
  // Unsaved changes: asks whether to save them before the window closes.
  void closeEvent(QCloseEvent *event) override;

private:
  QString m_path;
  Report::ReportTemplate m_tpl;
  QVector<Report::ReportTemplate> m_undo;
  bool m_openedDefault = false;
  bool m_modified = false;
  QString m_selected;
  QStringList m_selection;
  bool m_rebuilding = false;
  // A selection made in the object list: the list already shows it, and its
  // items must live until the list's own signal returns.
  bool m_selectingFromTree = false;
  bool m_fitted = false;
  Previewer m_previewer;
  QTreeWidget *m_tree = nullptr;
  QFontComboBox *m_font = nullptr;
  QLineEdit *m_color = nullptr;
  QComboBox *m_valign = nullptr;
  QAction *m_preview = nullptr;

  QGraphicsScene *m_scene = nullptr;
  QGraphicsView *m_view = nullptr;
  QLabel *m_info = nullptr;
  // object properties
  QLineEdit *m_name = nullptr;
  QPlainTextEdit *m_text = nullptr;
  QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr, *m_fontSize = nullptr;
  QCheckBox *m_bold = nullptr, *m_frame = nullptr, *m_wrap = nullptr, *m_visible = nullptr;
  QComboBox *m_align = nullptr;
  QLineEdit *m_format = nullptr;
  // band and page
  QComboBox *m_band = nullptr;
  QDoubleSpinBox *m_bandHeight = nullptr;
  QCheckBox *m_bandStretch = nullptr, *m_bandKeep = nullptr, *m_bandVisible = nullptr;
  QDoubleSpinBox *m_pageWidth = nullptr, *m_pageHeight = nullptr, *m_margin[4] = {};
  QListWidget *m_fields = nullptr;

  void buildUi(const QStringList &fields);
  void rebuildScene();
  void rebuildTree();
  void fitPage();
  void showPreview();
  void loadProperties();
  void loadBand();
  void pushUndo();
  void changed();
  void applyProperties();
  void applyBand();
  void applyPage();
  void addObject(Report::ObjectKind kind);
  void deleteSelected();
  void undo();
  void insertField(const QString &field);
  Report::ReportObject *selected();
  int selectedBand() const;
};
