/*
 * Provides a home page to lie beneath the access gate in widget tests, with a field that can take
 * focus and a button that can be clicked, so a test can prove whether input gets through. It also
 * forwards screenshots to the shared helper.
 */
#pragma once

#include "src/app/theme/app_theme_data.h"
#include "testing/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace orvanta::testing {

// A page like the home frame: an app bar, a search field, a button and a few patient rows.
class HomeLikePage : public QWidget {
public:
    explicit HomeLikePage(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("HomeLikePage"));
        // A child widget does not fill its own background by default; this makes the page opaque.
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("AppBar"));
        // Tells Qt to paint the style sheet's background on this plain widget.
        bar->setAttribute(Qt::WA_StyledBackground, true);
        bar->setStyleSheet(QStringLiteral("background: #1565A0;"));
        bar->setFixedHeight(56);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(16, 0, 16, 0);
        auto* title = new QLabel(QStringLiteral("Orvanta"), bar);
        title->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
        barLayout->addWidget(title);
        barLayout->addStretch(1);
        layout->addWidget(bar);

        auto* body = new QWidget(this);
        auto* bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(24, 16, 24, 16);
        bodyLayout->setSpacing(8);
        // Created without a parent; addLayout below hands it to the body's layout, which then owns
        // it.
        auto* row = new QHBoxLayout();
        search = new QLineEdit(body);
        search->setPlaceholderText(QStringLiteral("Rechercher un patient"));
        newPatient = new QPushButton(QStringLiteral("Nouveau patient"), body);
        newPatient->setProperty("primary", true);
        row->addWidget(search, 1);
        row->addWidget(newPatient);
        bodyLayout->addLayout(row);
        // The list holds an accented name, so the bytes are read as UTF-8; Latin-1 would garble
        // "Chloé".
        for (const char* name : {"DUPONT Marie", "MARTIN Lucas", "BERNARD Chloé", "PETIT Jules"}) {
            auto* card = new QLabel(QString::fromUtf8(name), body);
            card->setStyleSheet(
                QStringLiteral("background: white; border: 1px solid #E0E2EC; border-radius: 8px;"
                               " padding: 14px; font-size: 15px;"));
            bodyLayout->addWidget(card);
        }
        // Takes up the spare height, so the rows keep their own size at the top.
        bodyLayout->addStretch(1);
        layout->addWidget(body, 1);
    }

    // Open to tests for focus, typing and clicks. Both widgets belong to the page's body, so the
    // pointers are valid only as long as the page lives.
    QLineEdit* search = nullptr;
    QPushButton* newPatient = nullptr;
};

// Saves a picture for a person to look at, in the test's own folder.
inline bool saveShot(QWidget* widget, const QString& name)
{
    return saveScreenshot(widget, name);
}

} // namespace orvanta::testing
