#pragma once

#include <QDoubleSpinBox>

namespace velentor::app {

// A number box that reads what the user types with either ',' or '.' as the decimal mark, whatever the locale
// says, and shows its value in the program's one Russian form. A plain QDoubleSpinBox under the Russian locale
// takes '.' for a group separator and turns "99.5" into 995. Text that is no number (a second mark, group
// separators, letters) is refused as it is typed, so the box never holds another number than the one typed.
class NumberSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
    void fixup(QString& input) const override;

private:
    // The typed number without prefix and suffix; a blank inside it is no part of a number.
    QString bareText(const QString& text) const;
};

} // namespace velentor::app
