/*
 * Lets the user choose what happens at launch through two independent switches. The two bool
 * members hold the state between steps: loading fills them from the source,
 * `synchronizeToDefaults` shows them, a click copies both switches back, and `writeValues` stores
 * them. The view must be made before the switches are set or read.
 */
#include "Plugins_non_bundled/PreferencePanes/General/PreferencePaneGeneral.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "platform/services/UserDefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace ziv {

namespace {
const QString kCreateNewDoc = QStringLiteral("global.createNewDoc");
const QString kOpenSavedDoc = QStringLiteral("global.openSavedDoc");
} // namespace

PreferencePane::MenuRecord PreferencePaneGeneral::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneGeneralLocalizable"), QStringLiteral("General"),
        QStringLiteral("0"), className());
}

QWidget* PreferencePaneGeneral::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VIEW_general"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 24, 40, 24);
    auto* title = new QLabel(QObject::tr("When ZiV starts:"), view);
    layout->addWidget(title);
    SWT_createUntitledDoc
        = makeSwitch("SWT_createUntitledDoc", QObject::tr("Open a new untitled document"), view);
    SWT_openSavedDoc = makeSwitch(
        "SWT_openSavedDoc", QObject::tr("Reopen the documents that were open at the last quit"), view);
    layout->addWidget(SWT_createUntitledDoc);
    layout->addWidget(SWT_openSavedDoc);
    layout->addStretch(1);
    // `clicked` answers the user only, not `setChecked`. With `toggled`, setting the first switch
    // in `synchronizeToDefaults` would run `changeFileOpenStatus` at once, which would overwrite
    // `_openSavedDoc` with the second switch's state before that switch had been set.
    for (QCheckBox* box : {SWT_createUntitledDoc, SWT_openSavedDoc})
        QObject::connect(box, &QCheckBox::clicked, box, [this] { changeFileOpenStatus(); });
    return view;
}

void PreferencePaneGeneral::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    _createUntitledDoc = source.boolForKey(kCreateNewDoc);
    _openSavedDoc = source.boolForKey(kOpenSavedDoc);
}

void PreferencePaneGeneral::synchronizeToDefaults()
{
    SWT_createUntitledDoc->setChecked(_createUntitledDoc);
    SWT_openSavedDoc->setChecked(_openSavedDoc);
}

void PreferencePaneGeneral::changeFileOpenStatus()
{
    // Either click reads both switches, so one handler serves the two and the members match what
    // is shown.
    _createUntitledDoc = SWT_createUntitledDoc->isChecked();
    _openSavedDoc = SWT_openSavedDoc->isChecked();
    enableOkButton();
}

void PreferencePaneGeneral::writeValues(UserDefaults& defaults)
{
    defaults.setBool(_createUntitledDoc, kCreateNewDoc);
    defaults.setBool(_openSavedDoc, kOpenSavedDoc);
}

} // namespace ziv
