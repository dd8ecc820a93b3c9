// The "document" group: what a new document copies into its attributes (bars, panes, columns,
// comments, status indicators, colours, file format), and saving (auto-save, backups,
// compaction, differentials, previews), the default document and the default style sheet.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "Plugins_non_bundled/PreferencePanes/SwitchFields.h"
#include "platform/text/Color.h"
#include "platform/values/Array.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QWidget;

namespace ziv {

class ColorWell;

class PreferencePaneDocument : public PreferencePane {
public:
    PreferencePaneDocument();
    ~PreferencePaneDocument() override;

    QString className() const override { return QStringLiteral("PreferencePaneDocument"); }
    QString groupName() const override { return QStringLiteral("document"); }
    MenuRecord nameAndOrderForMenu() const override;
    QWidget* initWithPanel(PreferencesPanel* panel) override;
    void synchronizeToDefaults() override;
    QString validationProblem() const override;

    // ---- Actions ----
    void changeNoteStatus();
    void changeStatusIndicatorMode(QObject* sender);
    void changeColumnsStatus(QObject* sender);
    void changeLinkStatus();
    void changeAutoSave(QObject* sender);
    void changeAutoCompact(QObject* sender);
    void changeFileFormat();
    void selectDefaultDocument(int tag);
    // The end of the default-document chooser: return code 1 with the chosen path, else 0.
    void chooseDefaultDocSheetDidEnd(int returnCode, const QString& path);
    void setFilenameToDefaultDocumentButton(const QString& path);
    void changeStyle(QObject* sender);
    void setStripedBGColor(QObject* sender);
    // The end of the backup-folder chooser.
    void autoSaveSheetDidEnd(int returnCode, const QString& path, int previousLocation);

    // Native documents under the library's "Documents" folder, at any depth.
    static QStringList documentLibraryList();
    void constructDefaultDocumentPopup();
    void constructStylehseetPopup();

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;

private:
    QWidget* makeWindowTab();
    QWidget* makeOutlineTab();
    QWidget* makeColorsTab();
    QWidget* makeSavingTab();
    void showAutoSaveLocation();
    void enableAutoSaveControls();

    SwitchFields _switches;

    // Comments
    QCheckBox* SWT_showCommentInline = nullptr;
    bool _showCommentInline = true;
    // Status indicators and handles
    QComboBox* PUB_hoveringHandleMode = nullptr;
    qint8 _hoveringHandleMode = -1;
    // Columns
    QCheckBox* SWT_showLineNumber = nullptr;
    QCheckBox* SWT_showParagraphNumber = nullptr;
    bool _isLineNumberShown = false;
    bool _isParagraphNumberShown = false;
    QComboBox* PUB_columnHeaderDisplayMode = nullptr;
    int _columnHeaderDisplayMode = -1;
    // Colours, default document, default style sheet
    ColorWell* CW_background_color = nullptr;
    ColorWell* CW_stripedColor1 = nullptr;
    ColorWell* CW_stripedColor2 = nullptr;
    QComboBox* PUB_default_doc = nullptr;
    QComboBox* PUB_stylesheet = nullptr;
    QWidget* VIEW_document_styles = nullptr;
    QString _defaultDocumentPath;
    QString _stylesheetPath;
    Ref<Array> _stylehseetSets;
    Ref<Color> _documentBGColor;
    Ref<Array> _stripedBGColorsArray;
    // History, saving and file format
    QComboBox* PUB_linkAccessHistory = nullptr;
    int _linkAccessHistory = 50;
    QCheckBox* SWT_autoSave = nullptr;
    QSlider* SLDR_autoSaveInterval = nullptr;
    QLineEdit* TEXT_autoSaveInterval = nullptr;
    bool _isAutoSave = false;
    int _autoSaveInterval = 5;
    QCheckBox* SWT_backup = nullptr;
    QSlider* SLDR_autoSaveLevel = nullptr;
    QLineEdit* TEXT_autoSaveLevel = nullptr;
    int _autoSaveLevel = 0;
    QComboBox* PUB_autoSaveLocation = nullptr;
    QLineEdit* TEXT_autoSaveLocation = nullptr;
    int _autoSaveLocation = 0;
    QCheckBox* SWT_autoCompact = nullptr;
    QSlider* SLDR_autoCompactInterval = nullptr;
    QLineEdit* TEXT_autoCompactInterval = nullptr;
    bool _isAutoCompact = false;
    int _autoCompactInterval = 1;
    bool _observing = false;
};

} // namespace ziv
