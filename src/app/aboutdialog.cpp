/*
 * Builds the about box as a two-row grid: a caption beside the program's name, then a version
 * caption beside the version string compiled in as kAppVersion.
 */
#include "aboutdialog.h"

#include "core/appversion.h"

#include <QGridLayout>
#include <QLabel>

AboutDialog::AboutDialog(QWidget* parent) : CustomDialog(parent) {
    resize(352, 81);
    auto* grid = new QGridLayout(this);
    auto* aboutCaption = new QLabel(tr("关于："), this);
    aboutCaption->setMaximumWidth(60);
    auto* company = new QLabel(tr("DAZIrarav 传感器上位机"), this);
    company->setObjectName("labelCompany");
    auto* version = new QLabel(QString::fromLatin1(kAppVersion), this);
    version->setObjectName("labelVersion");
    grid->addWidget(aboutCaption, 0, 0);
    grid->addWidget(company, 0, 1);
    grid->addWidget(new QLabel(tr("版本号："), this), 1, 0);
    grid->addWidget(version, 1, 1);
}
