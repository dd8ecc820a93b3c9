// The print options sheet: the document-modal dialog in which the print options are edited while
// a paginated preview, drawn by the same page drawing as the printout, follows every change. It
// shows and edits the print manager's options; OK and Cancel end it with 1 and 0, and the
// document decides what becomes of the options.
#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QTextEdit;
class QColor;

namespace ziv {

class QUR_documentPrintManager;
class QUR_previewDocumentView;
class QUR_previewPaperView;
class TextRulerView;

class QUR_printOptionsSheet : public QDialog {
public:
    QUR_printOptionsSheet(QUR_documentPrintManager* manager, QWidget* parent);
    ~QUR_printOptionsSheet() override;

    // Shows the manager's options in every control (the pagination follows).
    void fillControls();
    // After a pagination: page width, page count, page 1 shown, the preview redrawn.
    void paginationFinished();
    void setProgress(double rate);

    // The actions of the controls.
    void changeOption(QObject* sender);
    void changeUnitForPaperMargin();
    void changeOptionsAndUpdatePreview();
    void changeMagnification();
    void changePage(QObject* sender);
    void moveColumn(int step);

    // The control that shows an option (a switch, a number field or a pop-up); null for others.
    QWidget* controlForOption(const QString& key) const { return _controls.value(key); }
    QUR_previewPaperView* paperView() const { return _paper; }
    QUR_previewDocumentView* pageView() const;
    QPushButton* okButton() const { return _ok; }
    QPushButton* cancelButton() const { return _cancel; }
    QComboBox* magnificationPopUp() const { return _magnification; }
    QCheckBox* dontUpdatePreviewSwitch() const { return _dontUpdatePreview; }
    QTableWidget* columnList() const { return _columnList; }
    QSpinBox* pageNumberField() const { return _pageNumber; }
    QPushButton* nextPageButton() const { return _next; }
    QPushButton* previousPageButton() const { return _previous; }
    QPushButton* firstPageButton() const { return _first; }
    QPushButton* lastPageButton() const { return _last; }
    QLabel* totalPageCount() const { return _total; }
    QTextEdit* headerEditor() const { return _headerEditor; }
    QTextEdit* footerEditor() const { return _footerEditor; }
    // The rulers over the editors, on which the tab stops and indents of their text are set.
    TextRulerView* headerRuler() const { return _headerRuler; }
    TextRulerView* footerRuler() const { return _footerRuler; }

    // The header (side 0) and footer (side 1) editors: the toggles open one at EditorPaneHeight,
    // taken from the preview, or close it, giving its height back.
    static constexpr int EditorPaneHeight = 212;
    void toggleEditor(int side);
    bool isEditorOpen(int side) const;
    QPushButton* headersFormatButton() const { return _headersFormat; }
    QPushButton* footersFormatButton() const { return _footersFormat; }
    QSplitter* previewSplitView() const { return _previewSplit; }
    QSplitter* windowSplitView() const { return _windowSplit; }

    // The band controls of the header (side 0) and the footer (side 1): offset and fixed height,
    // each with its unit, the background colour and the border.
    struct BandControls {
        QDoubleSpinBox* offset = nullptr;
        QComboBox* offsetUnit = nullptr;
        int preLengthUnitForOffset = 2;
        QCheckBox* useHeight = nullptr;
        QDoubleSpinBox* height = nullptr;
        QComboBox* heightUnit = nullptr;
        int preLengthUnitForHeight = 2;
        QPushButton* background = nullptr;
        QPushButton* noBackground = nullptr;
        QComboBox* border = nullptr;
    };
    BandControls& band(int side) { return _bands[side == 0 ? 0 : 1]; }
    void changeBandOption(int side, QObject* sender);
    // The colour the colour panel chose for a side; no colour, or one without opacity, removes it.
    void changeBandColor(int side, const QColor& color);
    // Puts the sides of a box style (index of the border pop-up) over the side's border.
    void changeBandBorder(int side, int style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fillColumnList();
    void columnListChanged(int row, int column);
    void headerFooterTextChanged(QTextEdit* editor);
    void showHeaderFooterText(QTextEdit* editor);
    void insertCode(QTextEdit* editor, int tag);
    // The rulers' unit from the preferences, and their scale: the editor's width stands for the
    // page's, so that the ticks tell where on the page a stop will print.
    void updateRulers();
    void setEnabledStates();
    // The toggles follow the editors' heights, and a fitted preview fits again.
    void previewSplitDidResize();
    void buildBand(int side, QLayout* into);
    void fillBand(int side);

    QUR_documentPrintManager* _manager; // not owned
    QHash<QString, QWidget*> _controls;
    QDoubleSpinBox* _margins[4] {};
    QComboBox* _marginUnit = nullptr;
    int _paperMarginUnit = 2;
    QTableWidget* _columnList = nullptr;
    QPushButton* _moveUp = nullptr;
    QPushButton* _moveDown = nullptr;
    QLabel* _pageWidth = nullptr;
    QComboBox* _magnification = nullptr;
    QCheckBox* _dontUpdatePreview = nullptr;
    QSpinBox* _pageNumber = nullptr;
    QLabel* _total = nullptr;
    QPushButton* _first = nullptr;
    QPushButton* _previous = nullptr;
    QPushButton* _next = nullptr;
    QPushButton* _last = nullptr;
    QLabel* _message = nullptr;
    QProgressBar* _progress = nullptr;
    QScrollArea* _previewScroll = nullptr;
    QUR_previewPaperView* _paper = nullptr;
    QTextEdit* _headerEditor = nullptr;
    QTextEdit* _footerEditor = nullptr;
    TextRulerView* _headerRuler = nullptr;
    TextRulerView* _footerRuler = nullptr;
    QPushButton* _headersFormat = nullptr;
    QPushButton* _footersFormat = nullptr;
    QSplitter* _previewSplit = nullptr;
    QSplitter* _windowSplit = nullptr;
    BandControls _bands[2];
    QPushButton* _ok = nullptr;
    QPushButton* _cancel = nullptr;
    bool _filling = false;
};

} // namespace ziv
