/*
 * Holds two separate name sets for the module's parameter table. The first is the parameter-file
 * names, where a name's position in fileNames() is its table index. The second is the names and
 * comments the table page shows for each row. indexOfFileName and indexOfTableRowName each build a
 * lookup hash once, on first call, from their own set, and valuesByIndex maps a file's named
 * values onto indexes through the first. The sets differ at several rows: index 15 is "ATT_TYPE"
 * in files but "Flash_WR_Test" on the page. A name from one set therefore never resolves through
 * the other's lookup.
 */
#include "parameternames.h"

#include <QCoreApplication>
#include <QHash>

namespace parameternames {

// The 128 names run from index 0 to 127. "flash_crc32" sits at 126, the table's CRC row, and
// "CONFIG_NUM_PARAMS" at 127 lies one past the 127-row table. Inserting or removing a name shifts
// every later index, and with it which table entry a file line stands for. The list is built once,
// on first call, and returned by reference.
const QStringList& fileNames() {
    static const QStringList names{"SW_VERSION",
                                   "HW_VERSION",
                                   "PARAM_VERSION",
                                   "BAUD_RATE",
                                   "imu_orientation",
                                   "auto_gyro_bias_delete",
                                   "over_range_reset",
                                   "no_movement_check_flag",
                                   "GYRO_BIAS_X",
                                   "GYRO_BIAS_Y",
                                   "GYRO_BIAS_Z",
                                   "ATT_ORIENTATION",
                                   "min_calib_temp",
                                   "max_calib_temp",
                                   "calib_end_temp",
                                   "ATT_TYPE",
                                   "INSTALL_ERR_ALPHA",
                                   "INSTALL_ERR_BEAT",
                                   "INSTALL_ERR_GAMA",
                                   "P_BMI_Acc_Range",
                                   "P_BMI_Gyro_Range",
                                   "IMU_ODR",
                                   "IIC_OR_DRDY",
                                   "IMUACC_MASK_BITS1_16",
                                   "IMUGYRO_MASK_BITS1_16",
                                   "STREAM_MODE1",
                                   "POINTS_EVERY_SCALE",
                                   "SPI_I2C",
                                   "ATT_SOURCE",
                                   "TIME_SYNC",
                                   "I2C_ADDR",
                                   "LP_CONFIG_REG",
                                   "SCREENING_FLAG",
                                   "SCREENING_FCODE",
                                   "ACCEL_BIAS_X",
                                   "ACCEL_BIAS_Y",
                                   "ACCEL_BIAS_Z",
                                   "SCREENING_DEMAND_FLAG",
                                   "DEBUG_PIN_MODE",
                                   "GYRO_THRESHOLD",
                                   "LOW_POWER_MODE",
                                   "CAN_ID_INC",
                                   "CAN_BAUD",
                                   "STREAM_MODE2",
                                   "STREAM_MODE3",
                                   "CAN_RESISTANCE",
                                   "CAN_CYCLE",
                                   "CAN_FRAME_TYPE",
                                   "CAN_PD_ID",
                                   "RESERVED24",
                                   "CAN_PARM_VERIFY",
                                   "CAN_BAUD_ID",
                                   "CAN_X_DIRECT",
                                   "CAN_Y_DIRECT",
                                   "CAN_PIN_REVERSE",
                                   "STREAM_MODE4",
                                   "FS16460C_ACC_RANGE",
                                   "CAN_LS_ID",
                                   "OEM_TYPE",
                                   "RESERVED34",
                                   "STIM300_PARAM",
                                   "STIM300_CR_LF",
                                   "MODBUS_ID",
                                   "QC_CAN_ID",
                                   "QC_CAN_BAUD_ID",
                                   "RESERVED40",
                                   "RESERVED41",
                                   "RESERVED42",
                                   "RESERVED43",
                                   "RESERVED44",
                                   "RESERVED45",
                                   "GYRO_MEASUREMENT_THRESHOLD",
                                   "RESERVED47",
                                   "RESERVED48",
                                   "RESERVED49",
                                   "RESERVED50",
                                   "RESERVED51",
                                   "RESERVED52",
                                   "RESERVED53",
                                   "RESERVED54",
                                   "RESERVED55",
                                   "RESERVED56",
                                   "RESERVED57",
                                   "RESERVED58",
                                   "RESERVED59",
                                   "RESERVED60",
                                   "QEKF_PARM_VERIFY",
                                   "GYRO_STD",
                                   "GYRO_ZUPT_VALUE",
                                   "ACCEL_STD",
                                   "MEAS_CONSTRAIN_AHRS",
                                   "RESERVED66",
                                   "RESERVED67",
                                   "RESERVED68",
                                   "RESERVED69",
                                   "RESERVED70",
                                   "RESERVED71",
                                   "RESERVED72",
                                   "RESERVED73",
                                   "Rk_zaru",
                                   "Rk_max",
                                   "Rk_min",
                                   "Low_dynamics_flag",
                                   "USE_SELF_ADAPTIVE",
                                   "SmoothRatio",
                                   "GPS_IMU_PARM_VERIFY",
                                   "RTK_INST_ANGLE",
                                   "GPS_POS_X",
                                   "GPS_POS_Y",
                                   "GPS_POS_Z",
                                   "INIT_VEL",
                                   "LY",
                                   "LZ",
                                   "L",
                                   "POS_REF_LAT",
                                   "RESERVED90",
                                   "POS_REF_LON",
                                   "RESERVED92",
                                   "POS_REF_ALT",
                                   "RESERVED94",
                                   "KF_GYROX_BIAS",
                                   "KF_GYROY_BIAS",
                                   "KF_GYROZ_BIAS",
                                   "KF_ACCX_BIAS",
                                   "KF_ACCY_BIAS",
                                   "KF_ACCZ_BIAS",
                                   "flash_crc32",
                                   "CONFIG_NUM_PARAMS"};
    return names;
}

int indexOfFileName(const QString& name) {
    // A function-local static, so the hash is built once and its initialisation is thread-safe
    // under C++11. Lookups are exact and case-sensitive: "IMU_ORIENTATION" does not find
    // "imu_orientation".
    static const QHash<QString, int> indexes = [] {
        QHash<QString, int> byName;
        for (int i = 0; i < fileNames().size(); ++i)
            byName.insert(fileNames()[i], i);
        return byName;
    }();
    return indexes.value(name, -1);
}

// Example: {"BAUD_RATE": 9, "foo": 1} gives {3: 9}. A line named CONFIG_NUM_PARAMS maps to 127,
// past the last table row.
QMap<quint32, float> valuesByIndex(const QMap<QString, float>& namedValues) {
    QMap<quint32, float> values;
    for (auto it = namedValues.cbegin(); it != namedValues.cend(); ++it) {
        const int index = indexOfFileName(it.key());
        if (index >= 0)
            values.insert(quint32(index), it.value());
    }
    return values;
}

// Falls back to "rev_param" with an empty comment for any row past the named ones, including
// negative rows and rows past 126.
TableRowText tableRowText(int row) {
    // Positions are table rows: SoftwareVersion is row 0 and AXIS_PARAM row 35, so 36 rows are
    // named. QT_TRANSLATE_NOOP only marks a comment for extraction under the "parameternames"
    // context, and this function returns it untranslated. The "CAN ID" comment is not marked.
    static const TableRowText named[] = {
        {"SoftwareVersion", QT_TRANSLATE_NOOP("parameternames", "软件版本号")},
        {"HardwareVersion", QT_TRANSLATE_NOOP("parameternames", "硬件版本号")},
        {"Param_Version", QT_TRANSLATE_NOOP("parameternames", "参数版本号")},
        {"Serial_Baud", QT_TRANSLATE_NOOP("parameternames", "串口波特率")},
        {"Imu_Orientation", QT_TRANSLATE_NOOP("parameternames", "设置IMU方向")},
        {"Gyro_Bias_Del", QT_TRANSLATE_NOOP("parameternames", "设置静态校准时长阈值")},
        {"Over_Range_Reset", QT_TRANSLATE_NOOP("parameternames", "设置角速率量程限制值")},
        {"Static_Check", QT_TRANSLATE_NOOP("parameternames", "静止检测开关")},
        {"GYRO_BIAS_X", QT_TRANSLATE_NOOP("parameternames", "陀螺零偏X轴")},
        {"GYRO_BIAS_Y", QT_TRANSLATE_NOOP("parameternames", "陀螺零偏Y轴")},
        {"GYRO_BIAS_Z", QT_TRANSLATE_NOOP("parameternames", "陀螺零偏Z轴")},
        {"Gyro_Calib_Vel", QT_TRANSLATE_NOOP("parameternames", "陀螺标定速率")},
        {"Min_Calib_Temp", QT_TRANSLATE_NOOP("parameternames", "温度标定最小温度")},
        {"Max_Calib_Temp", QT_TRANSLATE_NOOP("parameternames", "温度标定最大温度")},
        {"Calib_End_Temp", QT_TRANSLATE_NOOP("parameternames", "温度标定预设结束温度")},
        {"Flash_WR_Test", QT_TRANSLATE_NOOP("parameternames", "Flash读写测试位")},
        {"INSTALL_ERR_ALPHA", QT_TRANSLATE_NOOP("parameternames", "安装误差X轴")},
        {"INSTALL_ERR_BEAT", QT_TRANSLATE_NOOP("parameternames", "安装误差Y轴")},
        {"INSTALL_ERR_GAMA", QT_TRANSLATE_NOOP("parameternames", "安装误差Z轴")},
        {"Acc_Range", QT_TRANSLATE_NOOP("parameternames", "加速度计量程：0~3")},
        {"Gyro_Range", QT_TRANSLATE_NOOP("parameternames", "陀螺仪量程：0~4")},
        {"IMU_ODR", QT_TRANSLATE_NOOP("parameternames", "数据输出频率")},
        {"LOW_POWER_MODE", QT_TRANSLATE_NOOP("parameternames", "低功耗模式")},
        {"ACC_MASK1", QT_TRANSLATE_NOOP("parameternames", "ACC屏蔽位1")},
        {"GYRO_MASK1", QT_TRANSLATE_NOOP("parameternames", "GYRO屏蔽位1")},
        {"STREAM_MODE", QT_TRANSLATE_NOOP("parameternames", "数据流模式")},
        {"POINTS_EVERY_SCALE", QT_TRANSLATE_NOOP("parameternames", "标度因子计数值")},
        {"SPI_I2C", QT_TRANSLATE_NOOP("parameternames", "SPI或I2C使能")},
        {"ATT_MODE", QT_TRANSLATE_NOOP("parameternames", "动态/静态倾角")},
        {"CAN_ENABLE", QT_TRANSLATE_NOOP("parameternames", "CAN使能")},
        {"I2C_ADDR", QT_TRANSLATE_NOOP("parameternames", "I2C从机地址")},
        {"FLTER_CTRL", QT_TRANSLATE_NOOP("parameternames", "滤波器设置值")},
        {"ACC_MASK2", QT_TRANSLATE_NOOP("parameternames", "ACC屏蔽位2")},
        {"GYRO_MASK2", QT_TRANSLATE_NOOP("parameternames", "GYRO屏蔽位2")},
        {"CAN_ID", "CAN ID"},
        {"AXIS_PARAM", QT_TRANSLATE_NOOP("parameternames", "坐标系")},
    };
    // Derived from the array, so adding or removing a named row moves the start of the "rev_param"
    // rows with it.
    constexpr int kNamedRows = int(sizeof named / sizeof named[0]);
    if (row >= 0 && row < kNamedRows)
        return named[row];
    return {QStringLiteral("rev_param"), QString()};
}

// Built once, on first call, from tableRowText over rows 0..126, so only the 36 named rows
// resolve.
int indexOfTableRowName(const QString& name) {
    static const QHash<QString, int> indexes = [] {
        QHash<QString, int> byName;
        for (int row = 0; row < kTableSize; ++row) {
            const QString rowName = tableRowText(row).name;
            // The many "rev_param" rows name no one entry.
            if (rowName == QLatin1String("rev_param"))
                continue;
            byName.insert(rowName, row);
        }
        return byName;
    }();
    return indexes.value(name, -1);
}

} // namespace parameternames
