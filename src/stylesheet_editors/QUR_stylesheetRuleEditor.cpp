/*
 * Runs a single modal window in which one stylesheet rule is edited, and holds that window's level
 * range, panel placement and font commands. configureRule loads the controls from the rule, blocks
 * in the dialog's event loop until closeWindow ends it, then reads the controls back into a copy.
 * While the loop runs, _savedRuleDict points at the caller's own rule, which changeRule and
 * pasteFont alter directly; between runs it is null and both do nothing. Value panels wait in
 * hidden storage and are moved into the format and type boxes when needed.
 */
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"

#include "platform/rtf/RtfReader.h"
#include "platform/services/FontPasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "stylesheet/StylesheetKeys.h"
#include "stylesheet_editors/QUR_colorConfiguratorView.h"
#include "stylesheet_editors/QUR_dateFormatView.h"
#include "stylesheet_editors/QUR_fontConfiguratorView.h"
#include "stylesheet_editors/QUR_labelingConfiguratorView.h"
#include "stylesheet_editors/QUR_lengthInputView.h"
#include "stylesheet_editors/QUR_numberFormatView.h"
#include "stylesheet_editors/QUR_popupView.h"
#include "stylesheet_editors/StyleSheetFilterRuleView.h"
#include "stylesheet_editors/TabStopRuler.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Drawing.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

namespace {

QUR_stylesheetRuleEditor* g_sharedRuleEditor = nullptr;

// The arrows beside a level field, the value shown by the field alone: the spin box's own text,
// squeezed to a sliver, stood half drawn between the field and the arrows.
class LevelStepper : public QSpinBox {
public:
    explicit LevelStepper(QWidget* parent)
        : QSpinBox(parent)
    {
        // QSpinBox offers lineEdit() only to subclasses, which is why hiding the text takes a
        // class of its own.
        lineEdit()->hide();
    }
};

// A function-local static is built on first use, so the hook can be set before the editor exists.
// An empty function means no hook.
QUR_stylesheetRuleEditor::Answer& answerForTesting()
{
    static QUR_stylesheetRuleEditor::Answer answer;
    return answer;
}

// The formats for which pasteFont and changeRule touch RuleDescriptor; rules of other formats pass
// through both unchanged.
bool isFontFormat(const QString& format)
{
    return format == FormatFontFamily || format == FormatFontFamilyName;
}

// The font the font pasteboard holds: the font of the first character of its rich text.
Ref<Font> pastedFont()
{
    Pasteboard& board = fontPasteboard();
    if (!board.availableType(FontPboardType))
        return nullptr;
    const Ref<AttributedString> pasted = attributedStringWithRTF(board.dataForType(FontPboardType));
    // Reading the attribute at index 0 needs a first character, so empty text counts as no font,
    // like unreadable data.
    if (!pasted || pasted->length() == 0)
        return nullptr;
    return pasted->attributeAtIndex(FontAttributeName, 0).as<Font>();
}

} // namespace

QUR_stylesheetRuleEditor* QUR_stylesheetRuleEditor::sharedInstance()
{
    if (!g_sharedRuleEditor)
        g_sharedRuleEditor = new QUR_stylesheetRuleEditor;
    return g_sharedRuleEditor;
}

QUR_stylesheetRuleEditor* QUR_stylesheetRuleEditor::allocInit()
{
    if (g_sharedRuleEditor)
        ADVANCED_LOG("Attempt to allocate more than one QUR_stylesheetRuleEditor object!");
    return sharedInstance();
}

void QUR_stylesheetRuleEditor::setAnswerForTesting(Answer answer)
{
    // An empty Answer removes the hook, and configureRule opens the window again.
    answerForTesting() = std::move(answer);
}

// For example 2.54 with unit 1 gives 72 points, and 3 with unit 3 gives 36. Unit 2 and unknown
// units return the length unchanged.
float QUR_stylesheetRuleEditor::point(float length, int unit)
{
    switch (unit) {
    case 0:
        return length * 72.0f;
    case 1:
        return float(double(length) * (72.0 / 2.54));
    case 3:
        return length * 12.0f;
    default:
        return length;
    }
}

// The order matters: the controls are made inside the window, and doInitialization fills controls
// that must exist by then.
QUR_stylesheetRuleEditor::QUR_stylesheetRuleEditor()
{
    // Set before the window is built, so a call to sharedInstance() while the panels are being
    // made returns this object instead of constructing a second one.
    g_sharedRuleEditor = this;
    makeWindow();
    makePanels();
    doInitialization();
}

void QUR_stylesheetRuleEditor::makeWindow()
{
    WIN_editor = new QDialog(nullptr);
    WIN_editor->setObjectName(QStringLiteral("WIN_editor"));
    WIN_editor->setWindowTitle(text("Rule Editor"));
    WIN_editor->setModal(true);
    auto* column = new QVBoxLayout(WIN_editor);
    TEXT_title = new QLabel(WIN_editor);
    TEXT_title->setObjectName(QStringLiteral("TEXT_title"));
    QFont bold = TEXT_title->font();
    bold.setBold(true);
    TEXT_title->setFont(bold);
    column->addWidget(TEXT_title);

    auto* levels = new QHBoxLayout;
    auto makeLevel = [this](const char* fieldName, const char* stepperName, QLineEdit*& field, QSpinBox*& stepper) {
        field = new QLineEdit(WIN_editor);
        field->setObjectName(QString::fromLatin1(fieldName));
        // The same 0 to DeepestLevel range as the stepper, so a valid entry passes to the other
        // control without being clamped.
        field->setValidator(new QIntValidator(0, DeepestLevel, field));
        field->setFixedWidth(48);
        stepper = new LevelStepper(WIN_editor);
        stepper->setObjectName(QString::fromLatin1(stepperName));
        stepper->setRange(0, DeepestLevel);
        stepper->setFixedWidth(22);
        // The parameter is a reference, but the lambda copies the pointer it refers to, so the
        // connection stays valid after makeLevel returns.
        connect(field, &QLineEdit::editingFinished, this, [this, field] { setRuleScope(field); });
        connect(stepper, &QSpinBox::valueChanged, this, [this, stepper] {
            if (stepper->isEnabled() && !stepper->signalsBlocked())
                setRuleScope(stepper);
        });
    };
    makeLevel("TEXT_level_from", "STPR_level_from", TEXT_level_from, STPR_level_from);
    makeLevel("TEXT_level_to", "STPR_level_to", TEXT_level_to, STPR_level_to);
    levels->addWidget(new QLabel(text("Levels from"), WIN_editor));
    levels->addWidget(TEXT_level_from);
    levels->addWidget(STPR_level_from);
    levels->addWidget(new QLabel(text("to"), WIN_editor));
    levels->addWidget(TEXT_level_to);
    levels->addWidget(STPR_level_to);
    levels->addStretch();
    column->addLayout(levels);
    SWTCH_attribute = new QCheckBox(text("Applies to attribute items only"), WIN_editor);
    SWTCH_attribute->setObjectName(QStringLiteral("SWTCH_attribute"));
    column->addWidget(SWTCH_attribute);

    BOX_format = new QGroupBox(WIN_editor);
    BOX_format->setObjectName(QStringLiteral("BOX_format"));
    // Becomes the box's layout. placeView fetches it through box->layout() and would have nothing
    // to add a panel to without it.
    new QVBoxLayout(BOX_format);
    column->addWidget(BOX_format, 1);

    auto* buttons = new QHBoxLayout;
    BTN_cancel = new QPushButton(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Cancel")), WIN_editor);
    BTN_cancel->setObjectName(QStringLiteral("BTN_cancel"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take the
    // Return key from OK.
    BTN_cancel->setAutoDefault(false);
    BTN_ok = new QPushButton(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("OK")), WIN_editor);
    BTN_ok->setObjectName(QStringLiteral("BTN_ok"));
    BTN_ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BTN_cancel);
    buttons->addWidget(BTN_ok);
    column->addLayout(buttons);
    connect(BTN_ok, &QPushButton::clicked, this, [this] { closeWindow(BTN_ok); });
    connect(BTN_cancel, &QPushButton::clicked, this, [this] { closeWindow(BTN_cancel); });

    // Panels not on show wait here, keeping what they last showed.
    _storage = new QWidget(WIN_editor);
    _storage->setObjectName(QStringLiteral("VIEW_panels"));
    _storage->hide();
}

void QUR_stylesheetRuleEditor::doInitialization()
{
    VIEW_fontConfigurator->setupPanel();
    setUpTabStops(nullptr);
    // Cleared first so that the entries 0 to 10 are not added to whatever the box already holds.
    CMBB_sort_priority->clear();
    for (int priority = 0; priority <= 10; ++priority)
        CMBB_sort_priority->addItem(QString::number(priority));
    QPalette palette = WIN_editor->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.929411768913269f, 0.929411768913269f, 0.929411768913269f, 1.0f));
    WIN_editor->setPalette(palette);
}

Ref<Dictionary> QUR_stylesheetRuleEditor::configureRule(const Ref<Dictionary>& rule)
{
    // Asked before the null check, so the hook also receives a null rule.
    if (answerForTesting())
        return answerForTesting()(rule);
    // One rule at a time: the window is modal, so a second request can only come from inside
    // the first run.
    if (!rule || WIN_editor->isVisible())
        return nullptr;
    _savedRuleDict = rule;
    synchronizeFormatPanelWithRule(rule);
    const int response = WIN_editor->exec();
    // The member is cleared at once, after OK and Cancel alike, so the font commands go quiet; the
    // local reference keeps the rule for the steps below.
    const Ref<Dictionary> saved = _savedRuleDict;
    _savedRuleDict = nullptr;
    if (response != 1)
        return nullptr;

    // Copied only after the run, so a descriptor changed while the window was open is carried
    // along. The levels and the panel's value go into the copy, not into the caller's rule.
    Ref<Dictionary> result = saved->mutableCopy();
    result->setInteger(TEXT_level_from->text().toInt(), RuleLevelFrom);
    result->setInteger(TEXT_level_to->text().toInt(), RuleLevelTo);
    // A clear box drops the key rather than storing false.
    if (SWTCH_attribute->isChecked())
        result->setBool(true, RuleForAttribute);
    else
        result->removeObjectForKey(RuleForAttribute);
    // A result the panel rejects reaches the caller as null, just as Cancel does.
    if (!writeValuePanel(saved->stringForKey(RuleFormat), *result))
        return nullptr;
    return result;
}

void QUR_stylesheetRuleEditor::synchronizeFormatPanelWithRule(const Ref<Dictionary>& rule)
{
    if (!rule)
        return;
    TEXT_title->setText(localizedString(Strings, rule->stringForKey(RuleFormat)));
    // Without the blockers, setValue would call setRuleScope with half the pair loaded: a new
    // lower level of 4 beside the previous rule's upper level of 2 would alter the upper field.
    const QSignalBlocker fromBlocker(STPR_level_from);
    const QSignalBlocker toBlocker(STPR_level_to);
    for (QWidget* control : std::initializer_list<QWidget*>{TEXT_level_from, STPR_level_from, TEXT_level_to, STPR_level_to, SWTCH_attribute})
        control->setEnabled(true);
    const int from = rule->integerForKey(RuleLevelFrom);
    const int to = rule->integerForKey(RuleLevelTo);
    TEXT_level_from->setText(QString::number(from));
    STPR_level_from->setValue(from);
    TEXT_level_to->setText(QString::number(to));
    STPR_level_to->setValue(to);
    SWTCH_attribute->setChecked(rule->boolForKey(RuleForAttribute));
    loadValuePanel(*rule);
}

// Serves both boxes: current refers to _formatView or _typeView, so the swap is recorded in that
// member. A null view just empties the box.
void QUR_stylesheetRuleEditor::placeView(QGroupBox* box, QWidget* view, QWidget*& current)
{
    QLayout* layout = box->layout();
    // The outgoing panel is moved to storage, not deleted, because the editor's members still
    // point at it and it may be shown again.
    if (current && current != view) {
        layout->removeWidget(current);
        current->hide();
        current->setParent(_storage);
    }
    current = view;
    if (view) {
        if (view->parentWidget() != box) {
            view->setParent(box);
            layout->addWidget(view);
        }
        // Changing a widget's parent hides it in Qt, so a panel that was just moved must be shown
        // explicitly.
        view->show();
    }
}

void QUR_stylesheetRuleEditor::setViewForFormat(QWidget* view)
{
    if (!view)
        return;
    // The window keeps its left and top edges and takes the size the panel needs.
    const QPoint topLeft = WIN_editor->pos();
    placeView(BOX_format, view, _formatView);
    const QSize panel = view->sizeHint();
    // The resize sets a floor under the adjusted size: a panel hint of 300 by 150 gives a window
    // of 365 by 350, unless the window's own minimum hint is larger.
    WIN_editor->adjustSize();
    WIN_editor->resize(std::max(WIN_editor->minimumSizeHint().width(), panel.width() + 65),
        std::max(WIN_editor->minimumSizeHint().height(), panel.height() + 200));
    // Only the top is clamped: a y of -20 becomes 0, while a negative x is kept.
    WIN_editor->move(topLeft.x(), std::max(0, topLeft.y()));
}

void QUR_stylesheetRuleEditor::setViewForType(QWidget* view)
{
    // The earlier state is restored rather than set to true, so a caller that had already
    // suspended painting keeps it suspended.
    const bool updates = WIN_editor->updatesEnabled();
    WIN_editor->setUpdatesEnabled(false);
    placeView(BOX_type, view, _typeView);
    BOX_type->setVisible(view != nullptr);
    VIEW_type->adjustSize();
    WIN_editor->setUpdatesEnabled(updates);
}

// Copies the changed control to its twin, then keeps the lower level at or below the upper by
// dragging the other end along. From 2 to 3, raising the lower level to 5 gives 5 to 5, and
// dropping the upper to 1 gives 1 to 1.
void QUR_stylesheetRuleEditor::setRuleScope(QObject* sender)
{
    // The setValue calls below would otherwise emit valueChanged and enter this method again.
    const QSignalBlocker fromBlocker(STPR_level_from);
    const QSignalBlocker toBlocker(STPR_level_to);
    if (sender == TEXT_level_from || sender == STPR_level_from) {
        if (TEXT_level_from->text().isEmpty()) {
            QApplication::beep();
            return;
        }
        if (sender == TEXT_level_from)
            STPR_level_from->setValue(TEXT_level_from->text().toInt());
        else
            TEXT_level_from->setText(QString::number(STPR_level_from->value()));
        const int from = TEXT_level_from->text().toInt();
        // An empty upper level is not compared, since toInt would read it as 0.
        if (!TEXT_level_to->text().isEmpty() && from > TEXT_level_to->text().toInt()) {
            TEXT_level_to->setText(QString::number(from));
            STPR_level_to->setValue(from);
        }
    } else if (sender == TEXT_level_to || sender == STPR_level_to) {
        // Once an upper level is set, an empty lower level counts as 0.
        if (TEXT_level_from->text().isEmpty()) {
            TEXT_level_from->setText(QStringLiteral("0"));
            STPR_level_from->setValue(0);
        }
        if (sender == TEXT_level_to)
            STPR_level_to->setValue(TEXT_level_to->text().toInt());
        else
            TEXT_level_to->setText(QString::number(STPR_level_to->value()));
        const int to = TEXT_level_to->text().toInt();
        if (TEXT_level_from->text().toInt() > to) {
            TEXT_level_from->setText(QString::number(to));
            STPR_level_from->setValue(to);
        }
    }
}

void QUR_stylesheetRuleEditor::changeRule(QObject* sender)
{
    (void)sender;
    // A font chosen from the menu is no longer the pasted font its descriptor described.
    if (_savedRuleDict && isFontFormat(_savedRuleDict->stringForKey(RuleFormat)))
        _savedRuleDict->removeObjectForKey(RuleDescriptor);
}

void QUR_stylesheetRuleEditor::pasteFont(QObject* sender)
{
    (void)sender;
    if (!_savedRuleDict)
        return;
    const QString format = _savedRuleDict->stringForKey(RuleFormat);
    if (!isFontFormat(format))
        return;
    const Ref<Font> font = pastedFont();
    if (!font)
        return;
    QString title = font->displayName();
    // A family rule is matched by the display name of the family's own font at 12 points, not by
    // that of the pasted face.
    if (format == FormatFontFamilyName) {
        const Ref<Font> familyFont = getFontOfSize(font->familyName(), 12.0);
        title = familyFont ? familyFont->displayName() : QString();
    }
    // A title missing from the menu leaves the selection alone, yet the descriptor below is still
    // stored.
    const int index = PUB_popup_w_button->findText(title);
    if (index >= 0)
        PUB_popup_w_button->setCurrentIndex(index);
    // Written after the menu selection, so a changeRule sent by that selection cannot remove the
    // new descriptor. An empty descriptor clears the old one instead of leaving it to describe
    // another font.
    const Ref<Dictionary> descriptor = font->fontDescriptor();
    if (descriptor && !descriptor->isEmpty())
        _savedRuleDict->setObject(
            Value(format == FormatFontFamilyName ? descriptor->mutableCopy() : descriptor), RuleDescriptor);
    else
        _savedRuleDict->removeObjectForKey(RuleDescriptor);
}

void QUR_stylesheetRuleEditor::closeWindow(QObject* sender)
{
    // A field being typed in commits before the run ends.
    if (QWidget* focused = WIN_editor->focusWidget())
        if (auto* field = qobject_cast<QLineEdit*>(focused))
            emit field->editingFinished();
    WIN_editor->setFocus();
    const int response = sender == BTN_ok ? 1 : 0;
    // Ends the exec() call in configureRule, which treats a response other than 1 as a cancel.
    WIN_editor->done(response);
}

bool QUR_stylesheetRuleEditor::validateMenuItem(const QString& action) const
{
    if (action == QLatin1String("pasteFont:"))
        return _savedRuleDict && _savedRuleDict->stringForKey(RuleFormat) == FormatFontFamily
            && fontPasteboard().availableType(FontPboardType);
    return action == QLatin1String("changeRule:") || action == QLatin1String("changeType:");
}

const QStringList& QUR_stylesheetRuleEditor::sortedFontFamilies()
{
    // A flag rather than a test for empty lists, so a scan that found nothing is not repeated. The
    // lists are kept once made, so indexes into them stay valid.
    if (!_fontListsMade) {
        FontManager& manager = FontManager::sharedFontManager();
        _fontFamilies = sortedCaseInsensitively(manager.availableFontFamilies());
        QStringList names;
        // A face is looked up as family, space, face, as in "Helvetica Bold". Faces that give no
        // font are skipped, and faces that resolve to the same font name are listed once.
        for (const QString& family : _fontFamilies)
            for (const QString& face : manager.availableMembersOfFontFamily(family))
                if (const Ref<Font> font = Font::fontWithName(family + QLatin1Char(' ') + face, 12.0))
                    if (!names.contains(font->fontName()))
                        names.append(font->fontName());
        _fontNames = sortedCaseInsensitively(names);
        _fontListsMade = true;
    }
    return _fontFamilies;
}

const QStringList& QUR_stylesheetRuleEditor::sortedFontNames()
{
    // Called for its side effect: one pass there fills both lists.
    sortedFontFamilies();
    return _fontNames;
}

} // namespace ziv
