// The "date & time" group: the formats of the current-date and current-time stamps and the ten
// formats of the stamp menus.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"

#include <QStringList>

class QListWidget;

namespace ziv {

class PreferencePaneDateFormatterView;

class PreferencePaneDateFormat : public PreferencePane {
public:
    QString className() const override { return QStringLiteral("PreferencePaneDateFormat"); }
    QString groupName() const override { return QStringLiteral("date & time"); }
    MenuRecord nameAndOrderForMenu() const override;
    void synchronizeToDefaults() override;
    QString validationProblem() const override;

    // The common action of the three composers and of the list.
    void changeDateTimeStampFormat(QObject* sender);

    PreferencePaneDateFormatterView* dateFormatter() const { return VIEW_date_formatter; }
    PreferencePaneDateFormatterView* timeFormatter() const { return VIEW_time_formatter; }
    PreferencePaneDateFormatterView* listFormatter() const { return VIEW_date_time_formatter; }
    QListWidget* formatList() const { return BRWSR_date_time_formats; }

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;

private:
    void reloadColumn();

    PreferencePaneDateFormatterView* VIEW_date_formatter = nullptr;
    PreferencePaneDateFormatterView* VIEW_time_formatter = nullptr;
    PreferencePaneDateFormatterView* VIEW_date_time_formatter = nullptr;
    QListWidget* BRWSR_date_time_formats = nullptr;
    QString _date_stamp_format;
    QString _time_stamp_format;
    QStringList _date_stamp_formats;
};

} // namespace ziv
