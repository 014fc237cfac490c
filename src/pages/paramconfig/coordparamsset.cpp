/*
 * Builds the axis chooser and keeps the three axis objects m_x, m_y and m_z as the state, with the
 * combos only mirroring them. Every change updates the axis objects first; then refreshCombos
 * copies each axis's open entries and direction into its combo while m_updating is set, so the
 * change signals this causes are ignored. Choosing X reopens Y and Z except the two directions
 * along X and clears both. Choosing Y sets Z by the right-hand rule. A received code sets all
 * three at once.
 */
#include "coordparamsset.h"

#include "widgets/commonwidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace AxleD;

namespace {

const char* const kModelPicture = ":/images/resources/images/module.png";
const QSize kPictureSize(240, 200);
// The position in this array is the value each combo item carries as data, and showAxle finds
// items by that value, so the order must follow the direction values.
const char* const kDirectionNames[kDirectionCount] = {
    QT_TRANSLATE_NOOP("CoordParamsSet", "重置"), "+Ux", "-Ux", "+Uy", "-Uy", "+Uz", "-Uz"};

QComboBox* directionBox(const char* objectName, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    for (quint32 direction = 0; direction < kDirectionCount; ++direction)
        box->addItem(CoordParamsSet::tr(kDirectionNames[direction]), direction);
    return box;
}

// Items sit at the index of their direction because directionBox added them in that order. A
// closed direction becomes grey and cannot be picked. findData gives -1 when no item matches,
// which leaves the combo with no selection.
void showAxle(QComboBox* box, const AxleDirection& axle) {
    // QComboBox's default model is a QStandardItemModel, which is what lets single items be
    // closed.
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    for (quint32 direction = 0; direction < kDirectionCount; ++direction) {
        model->item(int(direction))
            ->setFlags(axle.isDisabled(direction) ? Qt::NoItemFlags
                                                  : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    box->setCurrentIndex(box->findData(axle.direction()));
}

} // namespace

// The handlers are connected only after the combos are filled and refreshed. Adding items to an
// empty combo already emits currentIndexChanged, which would otherwise reach the handlers.
CoordParamsSet::CoordParamsSet(QWidget* parent) : QWidget(parent) {
    buildForm();
    setDefaultDirections();
    refreshCombos();
    connect(m_xBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CoordParamsSet::xAxlecurrentIndexChanged);
    connect(m_yBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CoordParamsSet::yAxlecurrentIndexChanged);
}

void CoordParamsSet::buildForm() {
    m_xBox = directionBox("comboBoxXAxis", this);
    m_yBox = directionBox("comboBoxYAxis", this);
    m_zBox = directionBox("comboBoxZAxis", this);
    m_zBox->setEnabled(false); // Z is computed, never chosen

    m_picture = new QLabel(this);
    m_picture->setObjectName("label_model_picture");
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setPixmap(CommonFunctions::scaledPicture(kModelPicture, kPictureSize));

    auto* axes = new QGridLayout;
    // QT_TR_NOOP only marks the captions; tr below translates them when the labels are made.
    const QPair<const char*, QComboBox*> rows[] = {
        {QT_TR_NOOP("X轴朝向"), m_xBox}, {QT_TR_NOOP("Y轴朝向"), m_yBox}, {QT_TR_NOOP("Z轴朝向"), m_zBox}};
    for (int row = 0; row < 3; ++row) {
        axes->addWidget(new QLabel(tr(rows[row].first), this), row, 0);
        axes->addWidget(rows[row].second, row, 1);
    }

    auto* help = new QGroupBox(tr("使用说明"), this);
    auto* helpText = new QLabel(tr("1. 坐标系需要满足右手系\n2. 重置功能设置为默认方向: +Ux+Uy+Uz\n3. "
                                   "首先配置X轴朝向，然后配置Y轴朝向，Z轴朝向自动计算。"),
                                help);
    helpText->setObjectName("label_coord_help");
    helpText->setWordWrap(true);
    (new QVBoxLayout(help))->addWidget(helpText);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_picture, 0, 0, 2, 1);
    layout->addLayout(axes, 0, 1);
    layout->addWidget(help, 1, 1);
}

quint32 CoordParamsSet::coordinateCode() const {
    return AxleD::coordinateCode(m_x.direction(), m_y.direction());
}

// Y is closed only to the two X directions. Z is opened fully and given +Uz directly, which is
// what the right-hand rule gives for +Ux and +Uy.
void CoordParamsSet::setDefaultDirections() {
    m_x.setDirection(PlusX);
    m_y.enableAll();
    m_z.enableAll();
    m_y.setDisabled(PlusX, true);
    m_y.setDisabled(MinusX, true);
    m_y.setDirection(PlusY);
    m_z.setDirection(PlusZ);
}

// enableAll comes first so that directions closed by an earlier X choice open again.
void CoordParamsSet::closeXAxisTo(AxleDirection& axle) {
    axle.enableAll();
    axle.setDisabled(m_x.direction(), true);
    axle.setDisabled(opposite(m_x.direction()), true);
}

// setCurrentIndex inside showAxle emits currentIndexChanged. Without the flag, the X handler would
// run again and clear Y and Z while they are being shown.
void CoordParamsSet::refreshCombos() {
    m_updating = true;
    showAxle(m_xBox, m_x);
    showAxle(m_yBox, m_y);
    showAxle(m_zBox, m_z);
    m_updating = false;
}

// Index -1 comes from a combo left with no selection and is ignored.
void CoordParamsSet::xAxlecurrentIndexChanged(int index) {
    if (m_updating || index < 0)
        return;
    const quint32 direction = m_xBox->itemData(index).toUInt();
    m_yBox->setEnabled(true);
    // The reset entry restores the whole default set, not just X.
    if (direction == Reset) {
        setDefaultDirections();
    } else {
        m_x.setDirection(direction);
        closeXAxisTo(m_y);
        closeXAxisTo(m_z);
        // Until the user picks a Y, both Y and Z show the reset entry.
        m_y.setDirection(Reset);
        m_z.setDirection(Reset);
    }
    refreshCombos();
}

// Z's combo is disabled, so Z changes only here, through a reset of X, or through a received code.
void CoordParamsSet::yAxlecurrentIndexChanged(int index) {
    if (m_updating || index < 0)
        return;
    m_y.setDirection(m_yBox->itemData(index).toUInt());
    m_z.setDirection(rightHandZ(m_x.direction(), m_y.direction()));
    refreshCombos();
}

// A code whose X direction comes out as Reset leaves every axis and combo as it was. Otherwise X
// and Y are taken from the code. Z is also read from the code rather than computed, and the Y and
// Z lists are reopened except along the new X.
void CoordParamsSet::setCoordinateCode(quint32 code) {
    const quint32 x = m_x.directionOfCode(code);
    if (x == Reset)
        return;
    m_x.setDirection(x);
    m_y.setDirection(m_y.directionOfCode(code));
    closeXAxisTo(m_y);
    closeXAxisTo(m_z);
    m_z.setDirection(m_z.directionOfCode(code));
    refreshCombos();
}
