<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AHRSDataWidget</name>
    <message>
        <source>数据显示</source>
        <translation>Data display</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>丢包检测：</source>
        <translation>Packet loss check:</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>丢包清零</source>
        <translation>Reset loss count</translation>
    </message>
    <message>
        <source>帧间隔(ms)：</source>
        <translation>Frame interval (ms):</translation>
    </message>
    <message>
        <source>时间同步检测：</source>
        <translation>Time sync check:</translation>
    </message>
    <message>
        <source>获取更新率</source>
        <translation>Get output rate</translation>
    </message>
    <message>
        <source>清除曲线</source>
        <translation>Clear curves</translation>
    </message>
    <message>
        <source>保存二进制数据</source>
        <translation>Save binary data</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>数据保存路径: </source>
        <translation>Save path: </translation>
    </message>
    <message>
        <source>丢包数：</source>
        <translation>Lost: </translation>
    </message>
    <message>
        <source>ACCX：</source>
        <translation>ACCX: </translation>
    </message>
    <message>
        <source>ACCY：</source>
        <translation>ACCY: </translation>
    </message>
    <message>
        <source>ACCZ：</source>
        <translation>ACCZ: </translation>
    </message>
    <message>
        <source>GYROX：</source>
        <translation>GYROX: </translation>
    </message>
    <message>
        <source>GYROY：</source>
        <translation>GYROY: </translation>
    </message>
    <message>
        <source>GYROZ：</source>
        <translation>GYROZ: </translation>
    </message>
    <message>
        <source>TEMP：</source>
        <translation>TEMP: </translation>
    </message>
    <message>
        <source>ROLL：</source>
        <translation>ROLL: </translation>
    </message>
    <message>
        <source>PITCH：</source>
        <translation>PITCH: </translation>
    </message>
    <message>
        <source>YAW：</source>
        <translation>YAW: </translation>
    </message>
    <message>
        <source>ACC_NORM：</source>
        <translation>ACC_NORM: </translation>
    </message>
    <message>
        <source>GYR_NORM：</source>
        <translation>GYR_NORM: </translation>
    </message>
    <message>
        <source>MCU_TIME：</source>
        <translation>MCU_TIME: </translation>
    </message>
    <message>
        <source>TIME_SYNC：</source>
        <translation>TIME_SYNC: </translation>
    </message>
    <message>
        <source>MX：</source>
        <translation>MX: </translation>
    </message>
    <message>
        <source>MY：</source>
        <translation>MY: </translation>
    </message>
    <message>
        <source>MZ：</source>
        <translation>MZ: </translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>关于：</source>
        <translation>About:</translation>
    </message>
    <message>
        <source>DAZIrarav 传感器上位机</source>
        <translation>DAZIrarav sensor host program</translation>
    </message>
    <message>
        <source>版本号：</source>
        <translation>Version:</translation>
    </message>
</context>
<context>
    <name>AllParameterWidget</name>
    <message>
        <source>用户参数表</source>
        <translation>User parameter table</translation>
    </message>
    <message>
        <source>参数名        </source>
        <translation>Name        </translation>
    </message>
    <message>
        <source>参数     </source>
        <translation>Value     </translation>
    </message>
    <message>
        <source>注释      </source>
        <translation>Comment      </translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>当前请求未完成，不能进行其他操作</source>
        <translation>The current request has not finished; no other operation is possible</translation>
    </message>
    <message>
        <source>请先刷新参数</source>
        <translation>Refresh the parameters first</translation>
    </message>
    <message>
        <source>以下参数值不是数字，未写入任何参数：</source>
        <translation>These values are not numbers; no parameter was written:</translation>
    </message>
    <message>
        <source>确定恢复默认参数吗？</source>
        <translation>Restore the default parameters?</translation>
    </message>
    <message>
        <source>选择保存路径</source>
        <translation>Choose where to save</translation>
    </message>
    <message>
        <source>-参数表.csv</source>
        <translation>-parameters.csv</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>文件导出成功</source>
        <translation>File exported</translation>
    </message>
    <message>
        <source>文件导出失败,请检查保存路径</source>
        <translation>Export failed, check the save path</translation>
    </message>
    <message>
        <source>文件值</source>
        <translation>File value</translation>
    </message>
    <message>
        <source>文件中无</source>
        <translation>Not in file</translation>
    </message>
    <message>
        <source>与文件一致</source>
        <translation>Matches the file</translation>
    </message>
    <message>
        <source>%1 项不同</source>
        <translation>%1 differ</translation>
    </message>
    <message>
        <source>状态：对比完成</source>
        <translation>Status: comparison done</translation>
    </message>
    <message>
        <source>选择标准参数文件</source>
        <translation>Choose a standard parameter file</translation>
    </message>
    <message>
        <source>参数文件(*.csv *.txt);;All files(*.*)</source>
        <translation>Parameter files (*.csv *.txt);;All files (*.*)</translation>
    </message>
    <message>
        <source>文件格式不正确: %1</source>
        <translation>Wrong file format: %1</translation>
    </message>
    <message>
        <source>升级后模块未应答版本信息</source>
        <translation>The module did not answer the version request after the upgrade</translation>
    </message>
    <message>
        <source>请先对比文件</source>
        <translation>Compare with a file first</translation>
    </message>
    <message>
        <source>没有勾选项</source>
        <translation>Nothing is ticked</translation>
    </message>
    <message>
        <source>正在设置参数....,若无响应,则重启设备</source>
        <translation>Setting parameters... If nothing happens, restart the device</translation>
    </message>
    <message>
        <source>勾选的%1项已写入，读回一致</source>
        <translation>%1 ticked items written and read back equal</translation>
    </message>
    <message>
        <source>未生效：%1</source>
        <translation>Not applied: %1</translation>
    </message>
    <message>
        <source>-标准参数.csv</source>
        <translation>-standard parameters.csv</translation>
    </message>
    <message>
        <source>保存为标准文件</source>
        <translation>Save as standard file</translation>
    </message>
    <message>
        <source>参数表(*.csv)</source>
        <translation>Parameter table (*.csv)</translation>
    </message>
    <message>
        <source>刷新参数</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>设置参数</source>
        <translation>Write parameters</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>对比文件</source>
        <translation>Compare file</translation>
    </message>
    <message>
        <source>写入勾选项</source>
        <translation>Write ticked</translation>
    </message>
    <message>
        <source>%1（另一固件所存，不写入）</source>
        <translation>%1 (saved by another firmware, not written)</translation>
    </message>
    <message>
        <source>以下各行未使用:
%1</source>
        <translation>These lines were not used:
%1</translation>
    </message>
</context>
<context>
    <name>BenchCalibration</name>
    <message>
        <source>请保持静止…</source>
        <translation>Keep the module still…</translation>
    </message>
    <message>
        <source>等待 %1 朝上超时</source>
        <translation>Timed out waiting for %1 up</translation>
    </message>
    <message>
        <source>%1 s 内读数未能稳定，标定已取消</source>
        <translation>The readings did not settle within %1 s; calibration cancelled</translation>
    </message>
    <message>
        <source>模块一直在动，标定已取消</source>
        <translation>The module kept moving; calibration cancelled</translation>
    </message>
    <message>
        <source>检测到运动，请保持静止…（%1/%2）</source>
        <translation>Movement detected, keep the module still… (%1/%2)</translation>
    </message>
    <message>
        <source>倾斜 %1° 超过 %2°，请先将台面调平</source>
        <translation>Tilt %1° is over %2°; level the bench first</translation>
    </message>
    <message>
        <source>请将 %1 朝上…</source>
        <translation>Put %1 up…</translation>
    </message>
    <message>
        <source>方向反了：现在 %1 朝上，请将 %2 朝上…</source>
        <translation>Wrong way round: %1 is up, put %2 up…</translation>
    </message>
    <message>
        <source>%1 面已完成，请将 %2 朝上…</source>
        <translation>%1 face done, put %2 up…</translation>
    </message>
    <message>
        <source>现在 %1 朝上，请将 %2 朝上…</source>
        <translation>%1 is up, put %2 up…</translation>
    </message>
    <message>
        <source>%1 面已完成</source>
        <translation>%1 face done</translation>
    </message>
    <message>
        <source>%1 轴零偏 %2 g 超出 ±%3 g</source>
        <translation>%1 axis bias %2 g is beyond ±%3 g</translation>
    </message>
    <message>
        <source>%1 轴标度因数 %2 超出 %3–%4</source>
        <translation>%1 axis scale factor %2 is outside %3–%4</translation>
    </message>
    <message>
        <source>验证时模块未平放在任何一面上</source>
        <translation>During the check the module lay flat on no face</translation>
    </message>
</context>
<context>
    <name>BenchCalibrator</name>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>没有收到测量数据</source>
        <translation>No measurements received</translation>
    </message>
    <message>
        <source>标定未在时限内完成</source>
        <translation>The calibration did not finish in time</translation>
    </message>
    <message>
        <source>读取参数表失败：%1</source>
        <translation>Reading the parameter table failed: %1</translation>
    </message>
    <message>
        <source>写入后读回不一致</source>
        <translation>The read-back differs from what was written</translation>
    </message>
    <message>
        <source>验证测量失败：%1</source>
        <translation>The check measurement failed: %1</translation>
    </message>
    <message>
        <source>标定未生效</source>
        <translation>The calibration did not take</translation>
    </message>
    <message>
        <source>标定已写入并验证生效</source>
        <translation>Calibration written and verified</translation>
    </message>
    <message>
        <source>%1，已恢复原值</source>
        <translation>%1; the old values were written back</translation>
    </message>
    <message>
        <source>%1，恢复原值失败：%2</source>
        <translation>%1; writing the old values back failed: %2</translation>
    </message>
    <message>
        <source>读回不一致</source>
        <translation>the read-back differs</translation>
    </message>
</context>
<context>
    <name>CalibrationWidget</name>
    <message>
        <source>陀螺零偏（静置）</source>
        <translation>Gyro bias (at rest)</translation>
    </message>
    <message>
        <source>加速度计六面</source>
        <translation>Accelerometer, six faces</translation>
    </message>
    <message>
        <source>安装水平</source>
        <translation>Mounting level</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>开始标定</source>
        <translation>Start calibration</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>选择标定项目，将模块放稳后点击“开始标定”</source>
        <translation>Choose what to calibrate, set the module down steadily, then click &quot;Start calibration&quot;</translation>
    </message>
    <message>
        <source>写入模块并验证</source>
        <translation>Write to the module and verify</translation>
    </message>
    <message>
        <source>标定项目：</source>
        <translation>Calibration:</translation>
    </message>
    <message>
        <source>静置时间：</source>
        <translation>Time at rest:</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>正在写入并验证…</source>
        <translation>Writing and verifying…</translation>
    </message>
    <message>
        <source>静止</source>
        <translation>At rest</translation>
    </message>
    <message>
        <source>运动</source>
        <translation>Moving</translation>
    </message>
    <message>
        <source>标度因数 %1  %2  %3</source>
        <translation>Scale factors %1  %2  %3</translation>
    </message>
    <message>
        <source>拟合残差 %1 g</source>
        <translation>Fit residual %1 g</translation>
    </message>
    <message>
        <source>测量完成，可以写入模块</source>
        <translation>Measured; ready to write to the module</translation>
    </message>
    <message>
        <source>标定失败：%1</source>
        <translation>Calibration failed: %1</translation>
    </message>
    <message>
        <source>%1：期望 %2，实测 %3，容限 %4 %5</source>
        <translation>%1: expected %2, measured %3, tolerance %4 %5</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>未通过</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>标定记录未能保存：%1</source>
        <translation>The calibration record was not saved: %1</translation>
    </message>
    <message>
        <source>标定记录：%1</source>
        <translation>Calibration record: %1</translation>
    </message>
</context>
<context>
    <name>CanBootTransport</name>
    <message>
        <source>CAN通道错误：%1</source>
        <translation>CAN channel error: %1</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>适配器 30 秒内未完成对话</source>
        <translation>the adapter did not finish its dialogue within 30 s</translation>
    </message>
    <message>
        <source>适配器未保持 %1</source>
        <translation>the adapter does not hold %1</translation>
    </message>
    <message>
        <source>设置串口连接上的 USB-CAN 适配器的 CAN 波特率（LINK：--serial PORT）；适配器保持 RATE 时退出码为 0</source>
        <translation>set the CAN bit rate of the USB-CAN adapter on the serial link (LINK: --serial PORT); exit 0 when the adapter holds RATE</translation>
    </message>
    <message>
        <source>%1：无法创建目录</source>
        <translation>%1: cannot create the directory</translation>
    </message>
    <message>
        <source>%1：时间戳得不出采样周期，请用 --rate HZ 给出采样率</source>
        <translation>%1: the time stamps give no sample period; name the rate with --rate HZ</translation>
    </message>
    <message>
        <source>警告：</source>
        <translation>warning: </translation>
    </message>
    <message>
        <source>%1：样本数不足一段（%2）</source>
        <translation>%1: fewer samples than one segment (%2)</translation>
    </message>
    <message>
        <source>无法写入文件：%1（%2）</source>
        <translation>cannot write the file %1 (%2)</translation>
    </message>
    <message>
        <source>记录的噪声：Allan 方差（allan.csv、imu.yaml）或 Welch 功率谱密度（psd.csv）</source>
        <translation>noise of a recording: Allan deviation (allan.csv, imu.yaml) or Welch PSD (psd.csv)</translation>
    </message>
    <message>
        <source>模块 %1 未升级</source>
        <translation>module %1 not upgraded</translation>
    </message>
    <message>
        <source>%1 缺少取值</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 不是标定类型：gyro、accel 或 level</source>
        <translation>&quot;%1&quot; is not a calibration: gyro, accel or level</translation>
    </message>
    <message>
        <source>--seconds：&quot;%1&quot; 不是 0 到 3600 的秒数</source>
        <translation>--seconds: &quot;%1&quot; is not a number of seconds from 0 to 3600</translation>
    </message>
    <message>
        <source>5 秒内没有收到版本信息：模块是否已连接并上电？</source>
        <translation>no version message within 5 s: is the module connected and powered?</translation>
    </message>
    <message>
        <source>标定失败：%1</source>
        <translation>calibration failed: %1</translation>
    </message>
    <message>
        <source>标定记录未能保存：%1</source>
        <translation>the calibration record could not be saved: %1</translation>
    </message>
    <message>
        <source>静止时测量陀螺零偏、六面加速度计或安装水平；加 --write 时写入参数项，检查是否生效，未生效则写回原值</source>
        <translation>measure the gyro bias, the accelerometer on six faces or the mounting level at rest; with --write write the entries, check that they took, and put the old ones back when not</translation>
    </message>
    <message>
        <source>校验以十六进制字节（以空格和/或逗号分隔）给出的帧的 CRC</source>
        <translation>check the CRC of a frame given as hexadecimal bytes (spaces and/or commas)</translation>
    </message>
    <message>
        <source>用法：%1 %2 %3</source>
        <translation>usage: %1 %2 %3</translation>
    </message>
    <message>
        <source>用法：%1 COMMAND [ARGUMENTS]
      %1 COMMAND --help    COMMAND 的作用和参数
      %1 --version

命令：
</source>
        <translation>usage: %1 COMMAND [ARGUMENTS]
       %1 COMMAND --help    what COMMAND does and takes
       %1 --version

commands:
</translation>
    </message>
    <message>
        <source>用法：%1 </source>
        <translation>usage: %1 </translation>
    </message>
    <message>
        <source>LINK：--serial PORT [--baud N] | --can CHANNEL [--bitrate CODE] [--id ID] [--plugin NAME]；通道 0x51..0x54，波特率代码 0x0014 (1M)、0x001C (500k)、0x011C (250k)、0x031C (125k)；CAN 插件 peakcan、socketcan、virtualcan</source>
        <translation>LINK: --serial PORT [--baud N] | --can CHANNEL [--bitrate CODE] [--id ID] [--plugin NAME]; channels 0x51..0x54, bit-rate codes 0x0014 (1M), 0x001C (500k), 0x011C (250k), 0x031C (125k); plug-ins peakcan, socketcan, virtualcan</translation>
    </message>
    <message>
        <source>%1：目录不存在</source>
        <translation>%1: no such directory</translation>
    </message>
    <message>
        <source>把记录文件解码为 DESTDIR/output_&lt;name&gt;.txt（默认在 SRC 旁边）</source>
        <translation>decode a recorded file into DESTDIR/output_&lt;name&gt;.txt (default: beside SRC)</translation>
    </message>
    <message>
        <source>--key-file 缺少取值</source>
        <translation>--key-file needs a value</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>--mode 应为 serial、compat、batch 或 pcan</source>
        <translation>--mode wants serial, compat, batch or pcan</translation>
    </message>
    <message>
        <source>--expect 需要模块数量，且与 --mode batch 一起使用</source>
        <translation>--expect wants a module count, with --mode batch</translation>
    </message>
    <message>
        <source>%1：文件不存在</source>
        <translation>%1: no such file</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>5 秒内没有收到固件信息：模块是否已连接并上电？</source>
        <translation>no firmware information within 5 s: is the module connected and powered?</translation>
    </message>
    <message>
        <source>升级模块固件（LINK：--serial PORT [--baud N]；pcan 为 --can CHANNEL --id ID --plugin P）；每条报告一行；batch 和 pcan 需要名为 NAME#CRC&lt;crc&gt;.firmware 的 FIRMWARE；batch：USB-CAN 适配器后 CAN 总线上的每个模块，找到 N 个模块时继续，然后每个模块一行；单个模块先备份参数表（配置旁边的 backups/&lt;序列号&gt;/），--keep-params 在升级后写回</source>
        <translation>upgrade the module&apos;s firmware (LINK: --serial PORT [--baud N]; for pcan --can CHANNEL --id ID --plugin P); one line per report; batch and pcan take a FIRMWARE named NAME#CRC&lt;crc&gt;.firmware; batch: every module on the CAN bus behind a USB-CAN adapter, going on when the modules found are N, then one line per module; a single module&apos;s parameter table is saved first (backups/&lt;serial number&gt;/ beside the configuration), --keep-params writes it back after the run</translation>
    </message>
    <message>
        <source>把明文固件映像加密为固件文件</source>
        <translation>encipher a plain firmware image into a firmware file</translation>
    </message>
    <message>
        <source>输出批量升级和 CAN 升级所用的、带映像 CRC 的文件名</source>
        <translation>print the file name that carries the image CRC for batch and CAN upgrades</translation>
    </message>
    <message>
        <source>输出模块的固件信息</source>
        <translation>print the module&apos;s firmware information</translation>
    </message>
    <message>
        <source>frame：%1 应为%2，而不是 &quot;%3&quot;</source>
        <translation>frame: %1 must be %2, not &quot;%3&quot;</translation>
    </message>
    <message>
        <source> 0 到 65535 的整数</source>
        <translation>an integer from 0 to 65535</translation>
    </message>
    <message>
        <source>十进制数</source>
        <translation>a decimal number</translation>
    </message>
    <message>
        <source> 32 位整数</source>
        <translation>a 32-bit integer</translation>
    </message>
    <message>
        <source>输出长命令帧（P1、P2 为十进制数；ID、P3..P6 为整数）</source>
        <translation>print the long command frame (P1, P2 decimal numbers; ID, P3..P6 integers)</translation>
    </message>
    <message>
        <source>%1：&quot;%2&quot; 不是有效的数</source>
        <translation>%1: &quot;%2&quot; is not a valid number</translation>
    </message>
    <message>
        <source>只能选一种连接：--serial 或 --can</source>
        <translation>choose one link: --serial or --can</translation>
    </message>
    <message>
        <source>需要连接：--serial PORT [--baud N] 或 --can CHANNEL</source>
        <translation>a link is needed: --serial PORT [--baud N] or --can CHANNEL</translation>
    </message>
    <message>
        <source>无法用插件 &quot;%2&quot; 打开 CAN 通道 0x%1</source>
        <translation>cannot open CAN channel 0x%1 with plug-in &quot;%2&quot;</translation>
    </message>
    <message>
        <source>无法打开串口 %1：%2</source>
        <translation>cannot open serial port %1: %2</translation>
    </message>
    <message>
        <source>读取未完成</source>
        <translation>the read did not finish</translation>
    </message>
    <message>
        <source>--strict：文件中有不会被应用的行；未发送任何内容</source>
        <translation>--strict: the file has lines that would not be applied; nothing was sent</translation>
    </message>
    <message>
        <source>无法写入 %1</source>
        <translation>cannot write %1</translation>
    </message>
    <message>
        <source>%1,%2: 文件中为 %3（另一固件所存），模块为 %4，不写入</source>
        <translation>%1,%2: the file holds %3 (saved by another firmware), the module %4; not written</translation>
    </message>
    <message>
        <source>读回后仍不一致:</source>
        <translation>still different after reading back:</translation>
    </message>
    <message>
        <source>--tolerance 需要相对容差，不小于 0 的数</source>
        <translation>--tolerance wants a relative tolerance, a number from 0</translation>
    </message>
    <message>
        <source>读取六个命名参数（波特率、安装角、零偏、更新率、输出状态、滤波）；设置 name:value 文件中的参数并存储（--strict：文件有任何不会应用的行即拒绝）；把参数表导出为 index,value 行；把参数表与标准文件（index,value 或 name:value）比较，或只写入不同项并读回</source>
        <translation>read the six named parameters (baud rate, mounting angles, zero bias, update rate, stream state, filter); set a name:value file&apos;s parameters and store them (--strict: refuse a file with any line not applied); export the table as index,value lines; compare the table with a golden file (index,value or name:value), or write only what differs and read it back</translation>
    </message>
    <message>
        <source>%1 没有工位记录</source>
        <translation>no station records at %1</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>配方要求每个单元都有标签：%1 个 --link，%2 个 --scan</source>
        <translation>the recipe requires a label for every unit: %1 --link, %2 --scan</translation>
    </message>
    <message>
        <source>--link 应为 serial:PORT、can:CHANNEL 或串口：&quot;%1&quot;</source>
        <translation>--link wants serial:PORT, can:CHANNEL or a serial port: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>测试记录留在队列中，等待上传共享数据库：%1</source>
        <translation>runs stay queued for the shared database: %1</translation>
    </message>
    <message>
        <source>--since 应为日期（2026-12-01）或 UTC 时间（2026-12-01T08:00:00Z）</source>
        <translation>--since wants a date (2026-12-01) or a UTC time (2026-12-01T08:00:00Z)</translation>
    </message>
    <message>
        <source>没有 %1 的测试记录</source>
        <translation>no run of %1</translation>
    </message>
    <message>
        <source>产线工位：在各自的连接上同时为每个模块烧录、配置和自检，每次测试都有记录；报告、模块的历史、把测试记录复制到共享的 PostgreSQL 数据库</source>
        <translation>production station: flash, configure and self-test every module on its link at once, each run recorded; reports, a module&apos;s history, copying runs to a shared PostgreSQL database</translation>
    </message>
    <message>
        <source>--seconds：&quot;%1&quot; 不是正整数</source>
        <translation>--seconds: &quot;%1&quot; is not a positive whole number</translation>
    </message>
    <message>
        <source>没有收到测量数据</source>
        <translation>no measurement record arrived</translation>
    </message>
    <message>
        <source>%1:%2：应为 &quot;index,value&quot;，序号 0 到 126</source>
        <translation>%1:%2: expected &quot;index,value&quot; with an index from 0 to 126</translation>
    </message>
    <message>
        <source>模块第 %2 项为 %1，不是写入的 %3</source>
        <translation>the module holds %1 at index %2, not the %3 written</translation>
    </message>
    <message>
        <source>读取 127 项参数表（index,value 行），或从这样的文件写入</source>
        <translation>read the 127-entry parameter table (index,value lines) or write it from such a file</translation>
    </message>
    <message>
        <source>--server 需要 HOST[:PORT] 或 https://HOST[:PORT]</source>
        <translation>--server needs HOST[:PORT] or https://HOST[:PORT]</translation>
    </message>
    <message>
        <source>拒绝的下载文件名：%1</source>
        <translation>refused download name: %1</translation>
    </message>
    <message>
        <source>%1：下载失败（%2）</source>
        <translation>%1: download failed (%2)</translation>
    </message>
    <message>
        <source>%1：无法写入</source>
        <translation>%1: cannot write</translation>
    </message>
    <message>
        <source>%1 已存在：私钥从不覆盖</source>
        <translation>%1 exists: a private key is never overwritten</translation>
    </message>
    <message>
        <source>未生成密钥：%1</source>
        <translation>no key made: %1</translation>
    </message>
    <message>
        <source>无法写入密钥文件</source>
        <translation>cannot write the key files</translation>
    </message>
    <message>
        <source>无法读取 %1</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>未配置更新服务器（config.ini 中的 update/servers，或 --server）</source>
        <translation>no update server configured (update/servers in config.ini, or --server)</translation>
    </message>
    <message>
        <source>（或 --public-key BASE64；测试台上 --allow-unsigned 接受未签名的更新）</source>
        <translation>(or --public-key BASE64; --allow-unsigned takes unsigned offers on a test bench)</translation>
    </message>
    <message>
        <source>%1：无应答（%2）</source>
        <translation>%1: no answer (%2)</translation>
    </message>
    <message>
        <source>没有更新服务器提供有效的更新</source>
        <translation>no update server offered a valid update</translation>
    </message>
    <message>
        <source>警告：该更新未签名（--allow-unsigned）：其文件无从担保</source>
        <translation>warning: the offer is unsigned (--allow-unsigned): nothing vouches for its files</translation>
    </message>
    <message>
        <source>向更新服务器询问新版本（退出码 0：有新版本）；fetch 下载并校验到 DIR；keygen 生成签名密钥对；sign 写出 FILE.sig</source>
        <translation>ask the update servers for a newer version (exit 0: offered); fetch downloads and checks it into DIR; keygen makes a signing key pair; sign writes FILE.sig</translation>
    </message>
    <message>
        <source>--backup-dir 缺少取值</source>
        <translation>--backup-dir needs a value</translation>
    </message>
    <message>
        <source>--keep-params 需要备份，而 --no-backup 不做备份</source>
        <translation>--keep-params needs the backup that --no-backup leaves out</translation>
    </message>
    <message>
        <source>模块参数未能备份；加 --no-backup 可不备份而升级</source>
        <translation>the module&apos;s parameters could not be saved; --no-backup upgrades without</translation>
    </message>
    <message>
        <source>恢复后参数与备份不一致</source>
        <translation>after the restore the parameters differ from the backup</translation>
    </message>
    <message>
        <source>输出模块的版本信息面板（LINK：--serial PORT [--baud N] | --can CHANNEL [--bitrate CODE] [--id ID]，[--plugin NAME]）</source>
        <translation>print the module&apos;s version panel (LINK: --serial PORT [--baud N] | --can CHANNEL [--bitrate CODE] [--id ID], [--plugin NAME])</translation>
    </message>
    <message>
        <source>无法建立文件夹 %1</source>
        <translation>cannot make the folder %1</translation>
    </message>
    <message>
        <source>%1 上没有收到版本信息：记录文件以模块序列号命名</source>
        <translation>no version message on %1: its serial number names the recording</translation>
    </message>
    <message>
        <source>把测量数据按文本行输出，直到 N 秒过去或按 Ctrl+C；多条连接同时读取，每行以其连接开头，--record DIR 把每个模块记录为 &lt;序列号&gt;_&lt;时间&gt;.dat 及其说明文件</source>
        <translation>print measurement records as text rows until N seconds pass or Ctrl+C; several links are read at once, each row starting with its link, and --record DIR records each module into &lt;serial number&gt;_&lt;time&gt;.dat with its sidecar</translation>
    </message>
</context>
<context>
    <name>CoordParamsSet</name>
    <message>
        <source>使用说明</source>
        <translation>How to use</translation>
    </message>
    <message>
        <source>1. 坐标系需要满足右手系
2. 重置功能设置为默认方向: +Ux+Uy+Uz
3. 首先配置X轴朝向，然后配置Y轴朝向，Z轴朝向自动计算。</source>
        <translation>1. The frame must be right-handed
2. Reset sets the default directions: +Ux+Uy+Uz
3. Set the X axis first, then the Y axis; the Z axis follows.</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>X轴朝向</source>
        <translation>X axis points</translation>
    </message>
    <message>
        <source>Y轴朝向</source>
        <translation>Y axis points</translation>
    </message>
    <message>
        <source>Z轴朝向</source>
        <translation>Z axis points</translation>
    </message>
</context>
<context>
    <name>DataDecodeDialog</name>
    <message>
        <source>数据解码</source>
        <translation>Data decoding</translation>
    </message>
    <message>
        <source>解码数据流：</source>
        <translation>Stream to decode:</translation>
    </message>
    <message>
        <source>源文件：</source>
        <translation>Source file:</translation>
    </message>
    <message>
        <source>打开源文件</source>
        <translation>Open source file</translation>
    </message>
    <message>
        <source>目标文件：</source>
        <translation>Target file:</translation>
    </message>
    <message>
        <source>选择保存路径</source>
        <translation>Choose where to save</translation>
    </message>
    <message>
        <source>进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>Status: </translation>
    </message>
    <message>
        <source>打开数据文件</source>
        <translation>Open data file</translation>
    </message>
    <message>
        <source>数据格式 (*.dat *.asc)</source>
        <translation>Data files (*.dat *.asc)</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>请断开串口</source>
        <translation>Disconnect the serial port first</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>源文件和保存路径不能为空</source>
        <translation>Source file and save path must not be empty</translation>
    </message>
</context>
<context>
    <name>DisplayWidgetsManager</name>
    <message>
        <source>AHRS数据</source>
        <translation>AHRS data</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware upgrade</translation>
    </message>
    <message>
        <source>参数表</source>
        <translation>Parameter table</translation>
    </message>
    <message>
        <source>33IMU数据</source>
        <translation>33-IMU data</translation>
    </message>
    <message>
        <source>仪表盘</source>
        <translation>Instruments</translation>
    </message>
    <message>
        <source>串口助手</source>
        <translation>Serial assistant</translation>
    </message>
    <message>
        <source>行人导航</source>
        <translation>Pedestrian navigation</translation>
    </message>
    <message>
        <source>产线工位</source>
        <translation>Production station</translation>
    </message>
    <message>
        <source>数据解码</source>
        <translation>Data decoding</translation>
    </message>
    <message>
        <source>记录回放</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>噪声分析</source>
        <translation>Noise analysis</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>软件升级</source>
        <translation>Software update</translation>
    </message>
    <message>
        <source>固件工具</source>
        <translation>Firmware tools</translation>
    </message>
    <message>
        <source>固件信息</source>
        <translation>Firmware information</translation>
    </message>
    <message>
        <source>标定</source>
        <translation>Calibration</translation>
    </message>
</context>
<context>
    <name>FirmwareImage</name>
    <message>
        <source>固件文件为空</source>
        <translation>The firmware file is empty</translation>
    </message>
    <message>
        <source>固件文件不完整：短于16字节的文件头</source>
        <translation>Incomplete firmware file: shorter than its 16-byte header</translation>
    </message>
    <message>
        <source>固件文件不完整：长度不是16字节的整数倍</source>
        <translation>Incomplete firmware file: its length is not a multiple of 16 bytes</translation>
    </message>
    <message>
        <source>检测到固件对应类型：G</source>
        <translation>Firmware type detected: G</translation>
    </message>
    <message>
        <source>检测到固件对应类型：H</source>
        <translation>Firmware type detected: H</translation>
    </message>
    <message>
        <source>检测到固件对应类型：S</source>
        <translation>Firmware type detected: S</translation>
    </message>
    <message>
        <source>bl与固件版本不匹配</source>
        <translation>Bootloader and firmware versions do not match</translation>
    </message>
    <message>
        <source>固件对应类型错误</source>
        <translation>Wrong firmware type</translation>
    </message>
</context>
<context>
    <name>FirmwareKey</name>
    <message>
        <source>设置 upgrade/firmwareKey 不是64位十六进制数字的密钥</source>
        <translation>The setting upgrade/firmwareKey is not a key of 64 hexadecimal digits</translation>
    </message>
</context>
<context>
    <name>FirmwareUpgradeForm</name>
    <message>
        <source>固件文件打开失败</source>
        <translation>Cannot open the firmware file</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>文件名不对</source>
        <translation>Wrong file name</translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation>Cannot read file %1:
%2.</translation>
    </message>
    <message>
        <source>Cannot write file %1:
%2.</source>
        <translation>Cannot write file %1:
%2.</translation>
    </message>
    <message>
        <source>请打开文件再升级</source>
        <translation>Open a file before upgrading</translation>
    </message>
    <message>
        <source>USB转CAN模块升级必须选择串口模式</source>
        <translation>Upgrading the USB-CAN adapter needs serial mode</translation>
    </message>
    <message>
        <source>文件名格式不正确</source>
        <translation>Wrong file name format</translation>
    </message>
</context>
<context>
    <name>FirmwareUpgradeWidget</name>
    <message>
        <source>其它设置</source>
        <translation>Other settings</translation>
    </message>
    <message>
        <source>USB转CAN模块自身升级</source>
        <translation>Upgrade the USB-CAN adapter itself</translation>
    </message>
    <message>
        <source>USB转CAN波特率</source>
        <translation>USB-CAN bit rate</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>升级操作</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>文件：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>升级设置</source>
        <translation>Upgrade settings</translation>
    </message>
    <message>
        <source>串口模式</source>
        <translation>Serial mode</translation>
    </message>
    <message>
        <source>兼容模式</source>
        <translation>Compatible mode</translation>
    </message>
    <message>
        <source>批量升级</source>
        <translation>Batch upgrade</translation>
    </message>
    <message>
        <source>PCAN升级</source>
        <translation>PCAN upgrade</translation>
    </message>
    <message>
        <source>升级进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source>已升级数量：N/A</source>
        <translation>Upgraded: N/A</translation>
    </message>
    <message>
        <source>未升级数量：N/A</source>
        <translation>Not upgraded: N/A</translation>
    </message>
    <message>
        <source>PCAN升级设置</source>
        <translation>PCAN upgrade settings</translation>
    </message>
    <message>
        <source>华大固件crc计算</source>
        <translation>HDSC firmware CRC</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Compute</translation>
    </message>
    <message>
        <source>CRC：</source>
        <translation>CRC:</translation>
    </message>
    <message>
        <source>加密</source>
        <translation>Encrypt</translation>
    </message>
    <message>
        <source>加密文件</source>
        <translation>Encrypt file</translation>
    </message>
    <message>
        <source>获取信息</source>
        <translation>Get information</translation>
    </message>
    <message>
        <source>升级结束：</source>
        <translation>Upgrade finished: </translation>
    </message>
    <message>
        <source>正在取消升级...</source>
        <translation>Cancelling the upgrade...</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>设备数量是否符合实际</source>
        <translation>Is the number of devices right?</translation>
    </message>
    <message>
        <source>已升级数量：</source>
        <translation>Upgraded: </translation>
    </message>
    <message>
        <source>未升级数量：</source>
        <translation>Not upgraded: </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>全部升级成功</source>
        <translation>All upgraded</translation>
    </message>
    <message>
        <source>升级失败</source>
        <translation>Upgrade failed</translation>
    </message>
    <message>
        <source>open file</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>Firmware Files (*.firmware)</source>
        <translation>Firmware files (*.firmware)</translation>
    </message>
    <message>
        <source>请连接串口</source>
        <translation>Connect the serial port first</translation>
    </message>
    <message>
        <source>firmware Files (*.firmware)</source>
        <translation>Firmware files (*.firmware)</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>打开待加密文件</source>
        <translation>Open the file to encrypt</translation>
    </message>
    <message>
        <source>bin Files (*.bin)</source>
        <translation>Binary files (*.bin)</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>(*.firmware)</source>
        <translation>(*.firmware)</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Recent files</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>未检测到设备</source>
        <translation>No device found</translation>
    </message>
    <message>
        <source>取消升级</source>
        <translation>Upgrade cancelled</translation>
    </message>
    <message>
        <source>升级</source>
        <translation>Update</translation>
    </message>
</context>
<context>
    <name>GoldenTable</name>
    <message>
        <source>配置文件格式不正确</source>
        <translation>Wrong configuration file format</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>第%1行：应为“序号,数值”，序号从 0 到 126</source>
        <translation>Line %1: expected &quot;index,value&quot; with an index from 0 to 126</translation>
    </message>
    <message>
        <source>文件中没有参数</source>
        <translation>The file names no parameter</translation>
    </message>
</context>
<context>
    <name>Imu33DataWidget</name>
    <message>
        <source>模块选择：</source>
        <translation>Module:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>保存二进制数据</source>
        <translation>Save binary data</translation>
    </message>
    <message>
        <source>数据保存路径：</source>
        <translation>Save path:</translation>
    </message>
    <message>
        <source>ACCX：</source>
        <translation>ACCX: </translation>
    </message>
    <message>
        <source>GYROX：</source>
        <translation>GYROX: </translation>
    </message>
    <message>
        <source>ACCY：</source>
        <translation>ACCY: </translation>
    </message>
    <message>
        <source>GYROY：</source>
        <translation>GYROY: </translation>
    </message>
    <message>
        <source>ACC_NORM：</source>
        <translation>ACC_NORM: </translation>
    </message>
    <message>
        <source>ACCZ：</source>
        <translation>ACCZ: </translation>
    </message>
    <message>
        <source>GYROZ：</source>
        <translation>GYROZ: </translation>
    </message>
    <message>
        <source>TEMP：</source>
        <translation>TEMP: </translation>
    </message>
</context>
<context>
    <name>ImuLinkWorker</name>
    <message>
        <source>记录文件写入失败，已停止记录：%1（%2）</source>
        <translation>Writing the recording failed, recording stopped: %1 (%2)</translation>
    </message>
    <message>
        <source>PCAN未连接，无法升级</source>
        <translation>PCAN is not connected; cannot upgrade</translation>
    </message>
    <message>
        <source>串口未打开，无法升级</source>
        <translation>The serial port is not open; cannot upgrade</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>The serial port is closed</translation>
    </message>
    <message>
        <source>串口错误：%1</source>
        <translation>Serial port error: %1</translation>
    </message>
    <message>
        <source>初始数据流状态</source>
        <translation>Initial stream state</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>更新率</source>
        <translation>output rate</translation>
    </message>
    <message>
        <source>滤波器</source>
        <translation>filter</translation>
    </message>
    <message>
        <source>自动扣零偏</source>
        <translation>auto bias removal</translation>
    </message>
    <message>
        <source>安装偏差角</source>
        <translation>mounting angles</translation>
    </message>
    <message>
        <source>状态：获取%1失败</source>
        <translation>Status: reading %1 failed</translation>
    </message>
    <message>
        <source>状态：获取%1成功</source>
        <translation>Status: %1 read</translation>
    </message>
    <message>
        <source>状态：设置%1失败</source>
        <translation>Status: setting %1 failed</translation>
    </message>
    <message>
        <source>状态：设置%1成功</source>
        <translation>Status: %1 set</translation>
    </message>
    <message>
        <source>状态：读取数据成功</source>
        <translation>Status: data read</translation>
    </message>
    <message>
        <source>状态：读取数据失败</source>
        <translation>Status: reading data failed</translation>
    </message>
    <message>
        <source>状态：存储参数到flash成功</source>
        <translation>Status: parameters saved to flash</translation>
    </message>
    <message>
        <source>状态：存储参数到flash失败</source>
        <translation>Status: saving the parameters to flash failed</translation>
    </message>
</context>
<context>
    <name>ImuParameterConfigWidget</name>
    <message>
        <source>读取参数</source>
        <translation>Read parameters</translation>
    </message>
    <message>
        <source>设置参数</source>
        <translation>Write parameters</translation>
    </message>
    <message>
        <source>坐标系设置</source>
        <translation>Axes</translation>
    </message>
    <message>
        <source>状态：N/A</source>
        <translation>Status: N/A</translation>
    </message>
    <message>
        <source>用户参数</source>
        <translation>User parameters</translation>
    </message>
    <message>
        <source>初始数据流状态</source>
        <translation>Initial stream state</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>更新率(Hz)</source>
        <translation>Output rate (Hz)</translation>
    </message>
    <message>
        <source>加速度计滤波器</source>
        <translation>Accelerometer filter</translation>
    </message>
    <message>
        <source>陀螺仪滤波器</source>
        <translation>Gyroscope filter</translation>
    </message>
    <message>
        <source>自动扣陀螺零偏</source>
        <translation>Auto gyro bias removal</translation>
    </message>
    <message>
        <source>陀螺零偏X</source>
        <translation>Gyro bias X</translation>
    </message>
    <message>
        <source>陀螺零偏Y</source>
        <translation>Gyro bias Y</translation>
    </message>
    <message>
        <source>陀螺零偏Z</source>
        <translation>Gyro bias Z</translation>
    </message>
    <message>
        <source>其他参数</source>
        <translation>Other parameters</translation>
    </message>
    <message>
        <source>安装角X</source>
        <translation>Mounting angle X</translation>
    </message>
    <message>
        <source>安装角Y</source>
        <translation>Mounting angle Y</translation>
    </message>
    <message>
        <source>安装角Z</source>
        <translation>Mounting angle Z</translation>
    </message>
    <message>
        <source>坐标系</source>
        <translation>Axes</translation>
    </message>
    <message>
        <source>CAN ID</source>
        <translation>CAN ID</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>一键导入</source>
        <translation>Import all</translation>
    </message>
    <message>
        <source>导出参数</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>配置文件</source>
        <translation>Configuration file</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>Status: </translation>
    </message>
    <message>
        <source>选择保存路径</source>
        <translation>Choose where to save</translation>
    </message>
    <message>
        <source>-参数表.csv</source>
        <translation>-parameters.csv</translation>
    </message>
    <message>
        <source>状态：文件导出失败,请检查保存路径</source>
        <translation>Status: export failed, check the save path</translation>
    </message>
    <message>
        <source>状态：参数正在导出中.....</source>
        <translation>Status: exporting parameters.....</translation>
    </message>
    <message>
        <source>状态：文件导出成功,导出路径</source>
        <translation>Status: exported to</translation>
    </message>
    <message>
        <source>选择配置文件</source>
        <translation>Choose a configuration file</translation>
    </message>
    <message>
        <source>文件(*.txt *.csv);;All files(*.*)</source>
        <translation>Files (*.txt *.csv);;All files (*.*)</translation>
    </message>
    <message>
        <source>配置文件路径不能为空！！！</source>
        <translation>The configuration file path must not be empty!</translation>
    </message>
    <message>
        <source>配置文件格式不正确</source>
        <translation>Wrong configuration file format</translation>
    </message>
    <message>
        <source>配置文件中以下各行不会被设置：</source>
        <translation>These lines of the configuration file will not be set:</translation>
    </message>
</context>
<context>
    <name>ImuParameterForm</name>
    <message>
        <source>命令模式</source>
        <translation>Command mode</translation>
    </message>
    <message>
        <source>AHRS数据流</source>
        <translation>AHRS stream</translation>
    </message>
    <message>
        <source>其它</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>请选择初始数据流模式</source>
        <translation>Choose the initial stream mode</translation>
    </message>
    <message>
        <source>请选择波特率</source>
        <translation>Choose a baud rate</translation>
    </message>
    <message>
        <source>请保证输入自定义波特率为纯数字</source>
        <translation>A custom baud rate must be digits only</translation>
    </message>
    <message>
        <source>请选自动扣陀螺零偏开关值</source>
        <translation>Choose whether to remove the gyro bias</translation>
    </message>
    <message>
        <source>请保证输入自定义更新率为纯数字</source>
        <translation>A custom output rate must be digits only</translation>
    </message>
    <message>
        <source>115200最大ODR只支持100Hz</source>
        <translation>At 115200 the output rate is at most 100 Hz</translation>
    </message>
    <message>
        <source>请选择滤波器</source>
        <translation>Choose a filter</translation>
    </message>
</context>
<context>
    <name>ImuSeries</name>
    <message>
        <source>打不开文件：%1（%2）</source>
        <translation>Cannot open file: %1 (%2)</translation>
    </message>
    <message>
        <source>读取文件出错：%1（%2）</source>
        <translation>Error reading file: %1 (%2)</translation>
    </message>
    <message>
        <source>文件中没有测量数据：%1</source>
        <translation>No measurements in the file: %1</translation>
    </message>
    <message>
        <source>不是记录文件：%1（开头 4 MiB 中没有一帧完好的数据）</source>
        <translation>Not a recording: %1 (no intact frame in its first 4 MiB)</translation>
    </message>
    <message>
        <source>无法写入临时文件（%1）</source>
        <translation>Cannot write a temporary file (%1)</translation>
    </message>
</context>
<context>
    <name>LinkIntegrity</name>
    <message>
        <source>%1 帧/秒  丢样 %2  校验错 %3  最长间隔 %4 ms  抖动 %5 µs</source>
        <translation>%1 frames/s  lost %2  CRC errors %3  longest gap %4 ms  jitter %5 µs</translation>
    </message>
    <message>
        <source>%1 帧/秒  校验错 %2</source>
        <translation>%1 frames/s  CRC errors %2</translation>
    </message>
</context>
<context>
    <name>LivePageHelper</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>正在回放记录，关闭回放窗口后才能保存数据</source>
        <translation>A recording is playing; close the replay window to save data</translation>
    </message>
    <message>
        <source>确认对话框</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>请确认是否停止采集数据</source>
        <translation>Stop recording?</translation>
    </message>
    <message>
        <source>保存二进制数据</source>
        <translation>Save binary data</translation>
    </message>
    <message>
        <source>数据格式 (*.dat)</source>
        <translation>Data files (*.dat)</translation>
    </message>
</context>
<context>
    <name>LongCommandCheck</name>
    <message>
        <source>校验通过</source>
        <translation>Check passed</translation>
    </message>
    <message>
        <source>校验失败</source>
        <translation>Check failed</translation>
    </message>
    <message>
        <source>命令不能为空</source>
        <translation>The command must not be empty</translation>
    </message>
    <message>
        <source>未知字符,请保持格式一致,以逗号(,)或者空格( )分割</source>
        <translation>Unknown character; separate the values with commas (,) or spaces ( )</translation>
    </message>
    <message>
        <source>检验字符串长度过短</source>
        <translation>The text to check is too short</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>上位机版本：</source>
        <translation>Program: </translation>
    </message>
    <message>
        <source>串口功能工具集</source>
        <translation>Device tools</translation>
    </message>
    <message>
        <source>非串口功能工具</source>
        <translation>Offline tools</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>固件版本：</source>
        <translation>Firmware:</translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation>Hardware:</translation>
    </message>
    <message>
        <source>底板版本：</source>
        <translation>Base board:</translation>
    </message>
    <message>
        <source>配置扇区故障码：</source>
        <translation>Config sector fault:</translation>
    </message>
    <message>
        <source>校准扇区故障码：</source>
        <translation>Calibration sector fault:</translation>
    </message>
    <message>
        <source>主从机：</source>
        <translation>Master/slave:</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>模式启动</source>
        <translation>Start mode</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>固件正在升级,请取消升级之后切换页面</source>
        <translation>A firmware upgrade is running; cancel it before changing pages</translation>
    </message>
    <message>
        <source>产线工位正在测试,请停止测试之后切换页面</source>
        <translation>The station is testing; stop it before changing pages</translation>
    </message>
    <message>
        <source>RX：</source>
        <translation>RX: </translation>
    </message>
    <message>
        <source>TX：</source>
        <translation>TX: </translation>
    </message>
    <message>
        <source>正在回放记录，关闭回放窗口后才能连接设备</source>
        <translation>A recording is playing; close the replay window to connect a device</translation>
    </message>
    <message>
        <source>正在回放记录：设备命令不可用</source>
        <translation>Replaying a recording: device commands are unavailable</translation>
    </message>
    <message>
        <source>双击清零</source>
        <translation>Double-click to reset</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>固件正在升级当中，是否退出</source>
        <translation>A firmware upgrade is running. Quit anyway?</translation>
    </message>
    <message>
        <source>产线工位正在测试当中，是否退出</source>
        <translation>The station is testing. Quit anyway?</translation>
    </message>
    <message>
        <source>AHRS正在保存数据，是否退出</source>
        <translation>AHRS data is being recorded. Quit anyway?</translation>
    </message>
    <message>
        <source>9/33IMU正在保存数据，是否退出</source>
        <translation>9/33-IMU data is being recorded. Quit anyway?</translation>
    </message>
    <message>
        <source>确认对话框</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>请确认是否关闭上位机</source>
        <translation>Close the program?</translation>
    </message>
    <message>
        <source>菜单已切换语言，其余界面在重新启动上位机后切换。</source>
        <translation>The menus now use the new language; the rest of the window follows after a restart.</translation>
    </message>
</context>
<context>
    <name>NoiseAnalysisWidget</name>
    <message>
        <source>打开记录</source>
        <translation>Open recording</translation>
    </message>
    <message>
        <source>导出 CSV/PNG/YAML</source>
        <translation>Export CSV/PNG/YAML</translation>
    </message>
    <message>
        <source>打开一个 .dat 记录文件，计算各轴的 Allan 方差</source>
        <translation>Open a .dat recording to compute the Allan variance of each axis</translation>
    </message>
    <message>
        <source>τ (s)</source>
        <translation>τ (s)</translation>
    </message>
    <message>
        <source>陀螺 Allan 偏差 (°/s)</source>
        <translation>Gyro Allan deviation (°/s)</translation>
    </message>
    <message>
        <source>加速度计 Allan 偏差 (g)</source>
        <translation>Accelerometer Allan deviation (g)</translation>
    </message>
    <message>
        <source>打开数据文件</source>
        <translation>Open data file</translation>
    </message>
    <message>
        <source>数据格式 (*.dat *.asc)</source>
        <translation>Data files (*.dat *.asc)</translation>
    </message>
    <message>
        <source>正在分析：%1 ...</source>
        <translation>Analysing: %1 ...</translation>
    </message>
    <message>
        <source>时间戳无法给出采样周期：%1</source>
        <translation>The timestamps give no sample period: %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>已导出 allan.csv、allan.png、imu.yaml 到 %1</source>
        <translation>Exported allan.csv, allan.png and imu.yaml to %1</translation>
    </message>
    <message>
        <source>无法写入文件：%1</source>
        <translation>Cannot write file: %1</translation>
    </message>
    <message>
        <source>%1：%2 个样本，%3 s，采样周期 %4 s，丢样 %5 处，%6 段</source>
        <translation>%1: %2 samples, %3 s, sample period %4 s, %5 gaps, %6 segments</translation>
    </message>
    <message>
        <source>警告：%1</source>
        <translation>Warning: %1</translation>
    </message>
</context>
<context>
    <name>NoiseReport</name>
    <message>
        <source>无法写入文件：%1（%2）</source>
        <translation>Cannot write file: %1 (%2)</translation>
    </message>
    <message>
        <source>未确定</source>
        <translation>not determined</translation>
    </message>
    <message>
        <source>%1: 无法拟合</source>
        <translation>%1: cannot be fitted</translation>
    </message>
    <message>
        <source>%1：跳过了 %2 个非有限样本（NaN 或无穷大）</source>
        <translation>%1: skipped %2 non-finite samples (NaN or infinity)</translation>
    </message>
    <message>
        <source>模块在记录中不是静止的（陀螺或加速度计的标准差过大）：噪声数字不可信，B 未确定</source>
        <translation>The module was not at rest in the recording (gyro or accelerometer spread too large): the noise figures cannot be trusted, B is not determined</translation>
    </message>
    <message>
        <source>记录（%1 s）太短，不能确定 %2 的全部噪声项，未确定的项标为“未确定”</source>
        <translation>The recording (%1 s) is too short to determine every noise term of %2; those not determined read &quot;not determined&quot;</translation>
    </message>
    <message>
        <source>无法拟合 %1：样本太少或没有变化</source>
        <translation>Cannot fit %1: too few samples or no variation</translation>
    </message>
</context>
<context>
    <name>OpenSerialWidget</name>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>正在回放记录</source>
        <translation>Replaying a recording</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>正在回放记录，请先关闭回放窗口再连接设备</source>
        <translation>A recording is playing; close the replay window before connecting a device</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>固件正在升级当中,是否断开连接</source>
        <translation>A firmware upgrade is running. Disconnect anyway?</translation>
    </message>
    <message>
        <source>产线工位正在测试当中,是否断开连接</source>
        <translation>The station is testing. Disconnect anyway?</translation>
    </message>
    <message>
        <source>请选择串口号</source>
        <translation>Choose a port</translation>
    </message>
    <message>
        <source>请选择波特率</source>
        <translation>Choose a baud rate</translation>
    </message>
    <message>
        <source>请关闭保存AHRS数据之后才能断开串口</source>
        <translation>Stop recording AHRS data before disconnecting</translation>
    </message>
    <message>
        <source>请关闭保存数据之后才能断开串口</source>
        <translation>Stop recording before disconnecting</translation>
    </message>
    <message>
        <source>请检查波特率是否为纯数字</source>
        <translation>The baud rate must be digits only</translation>
    </message>
    <message>
        <source>波特率必须大于300</source>
        <translation>The baud rate must be above 300</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>查询波特率</source>
        <translation>Probing baud rate </translation>
    </message>
</context>
<context>
    <name>ParamTableRequest</name>
    <message>
        <source>状态：N/A</source>
        <translation>Status: N/A</translation>
    </message>
    <message>
        <source>正在设置参数....,若无响应,则重启设备</source>
        <translation>Setting parameters... If nothing happens, restart the device</translation>
    </message>
    <message>
        <source>命令发送成功</source>
        <translation>Command sent</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Request timed out</translation>
    </message>
</context>
<context>
    <name>ParamTableTransfer</name>
    <message>
        <source>已收到参数:%1/%2</source>
        <translation>Parameters received: %1/%2</translation>
    </message>
    <message>
        <source>,CRC校验通过</source>
        <translation>, CRC check passed</translation>
    </message>
    <message>
        <source>,CRC校验不通过</source>
        <translation>, CRC check failed</translation>
    </message>
    <message>
        <source>正在校验参数</source>
        <translation>Checking the parameters</translation>
    </message>
    <message>
        <source>CRC校验不通过</source>
        <translation>CRC check failed</translation>
    </message>
    <message>
        <source>开始存储用户参数</source>
        <translation>Storing the user parameters</translation>
    </message>
    <message>
        <source>参数写入flash失败</source>
        <translation>Writing the parameters to flash failed</translation>
    </message>
    <message>
        <source>发送参数完毕，写入flash成功，已通过CRC校验并保存完毕</source>
        <translation>Parameters sent, CRC checked and saved to flash</translation>
    </message>
    <message>
        <source>发送用户参数中断</source>
        <translation>Sending the user parameters was interrupted</translation>
    </message>
    <message>
        <source>已发送参数%1/127</source>
        <translation>Parameters sent: %1/127</translation>
    </message>
</context>
<context>
    <name>ParameterBackup</name>
    <message>
        <source>模块未应答版本信息</source>
        <translation>The module did not answer the version request</translation>
    </message>
    <message>
        <source>参数备份写入失败: %1</source>
        <translation>Cannot write the parameter backup: %1</translation>
    </message>
    <message>
        <source>没有升级前的参数备份</source>
        <translation>No parameter backup from before the upgrade</translation>
    </message>
    <message>
        <source>升级后模块未应答版本信息</source>
        <translation>The module did not answer the version request after the upgrade</translation>
    </message>
</context>
<context>
    <name>ParameterService</name>
    <message>
        <source>参数表未完整读取</source>
        <translation>The parameter table was not read completely</translation>
    </message>
    <message>
        <source>发送用户参数中断</source>
        <translation>Sending the user parameters was interrupted</translation>
    </message>
    <message>
        <source>模块无应答，发送用户参数中断</source>
        <translation>No answer from the module; sending the user parameters was interrupted</translation>
    </message>
</context>
<context>
    <name>PeopleNavMainWidget</name>
    <message>
        <source>取消保存</source>
        <translation>Stop saving</translation>
    </message>
    <message>
        <source>保存数据文件</source>
        <translation>Save data file</translation>
    </message>
    <message>
        <source>旋转角度: N/A</source>
        <translation>Rotation: N/A</translation>
    </message>
    <message>
        <source>清空轨迹</source>
        <translation>Clear track</translation>
    </message>
    <message>
        <source>数据显示</source>
        <translation>Data display</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation>No device connected</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>曲线更新频率：</source>
        <translation>Curve refresh rate:</translation>
    </message>
    <message>
        <source>文字更新频率：</source>
        <translation>Text refresh rate:</translation>
    </message>
    <message>
        <source>曲线自适应范围刷新时间间隔：</source>
        <translation>Curve auto-range interval:</translation>
    </message>
    <message>
        <source>关闭自适应刷新</source>
        <translation>Auto-range off</translation>
    </message>
</context>
<context>
    <name>RecordingSidecar</name>
    <message>
        <source>无法写入文件：%1（%2）</source>
        <translation>Cannot write file: %1 (%2)</translation>
    </message>
    <message>
        <source>打不开文件：%1（%2）</source>
        <translation>Cannot open file: %1 (%2)</translation>
    </message>
    <message>
        <source>%1：不是有效的 JSON 对象（%2）</source>
        <translation>%1: not a valid JSON object (%2)</translation>
    </message>
    <message>
        <source>%1：字段 %2 应为字符串</source>
        <translation>%1: field %2 must be a string</translation>
    </message>
    <message>
        <source>%1：字段 %2 应为对象</source>
        <translation>%1: field %2 must be an object</translation>
    </message>
    <message>
        <source>%1：字段 utcStart 缺失或无效</source>
        <translation>%1: field utcStart is missing or invalid</translation>
    </message>
    <message>
        <source>%1：字段 utcEnd 无效</source>
        <translation>%1: field utcEnd is invalid</translation>
    </message>
    <message>
        <source>序列号：%1</source>
        <translation>Serial number: %1</translation>
    </message>
    <message>
        <source>固件版本：%1</source>
        <translation>Firmware version: %1</translation>
    </message>
    <message>
        <source>参数表CRC：%1</source>
        <translation>Parameter table CRC: %1</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>连接：%1 %2</source>
        <translation>Link: %1 %2</translation>
    </message>
    <message>
        <source>主机：%1</source>
        <translation>Host: %1</translation>
    </message>
    <message>
        <source>程序版本：%1</source>
        <translation>Program version: %1</translation>
    </message>
    <message>
        <source>开始（UTC）：%1</source>
        <translation>Start (UTC): %1</translation>
    </message>
    <message>
        <source>结束（UTC）：%1</source>
        <translation>End (UTC): %1</translation>
    </message>
    <message>
        <source>记录 %1，丢样 %2，校验错 %3，最长间隔 %4 ms，抖动 %5 µs</source>
        <translation>%1 records, %2 lost, %3 CRC errors, longest gap %4 ms, jitter %5 µs</translation>
    </message>
    <message>
        <source>不覆盖不是记录说明的文件：%1</source>
        <translation>Not overwriting a file that is not a recording sidecar: %1</translation>
    </message>
</context>
<context>
    <name>ReplayPlayer</name>
    <message>
        <source>请断开串口</source>
        <translation>Disconnect the serial port first</translation>
    </message>
    <message>
        <source>打不开文件：%1（%2）</source>
        <translation>Cannot open file: %1 (%2)</translation>
    </message>
    <message>
        <source>没有解出对应帧，请确认数据文件是否正确</source>
        <translation>No frames decoded; check that this is the right data file</translation>
    </message>
</context>
<context>
    <name>ReplayWidget</name>
    <message>
        <source>打开记录</source>
        <translation>Open recording</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>Fastest</translation>
    </message>
    <message>
        <source>拖入或打开一个 .dat 记录文件</source>
        <translation>Drop or open a .dat recording</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>打开数据文件</source>
        <translation>Open data file</translation>
    </message>
    <message>
        <source>数据格式 (*.dat *.asc)</source>
        <translation>Data files (*.dat *.asc)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>回放：%1（%2 帧）</source>
        <translation>Replay: %1 (%2 frames)</translation>
    </message>
    <message>
        <source>没有记录说明文件</source>
        <translation>No recording sidecar file</translation>
    </message>
    <message>
        <source>回放：%1（正在建立索引 %2%，已有 %3 帧）</source>
        <translation>Replay: %1 (indexing %2%, %3 frames so far)</translation>
    </message>
</context>
<context>
    <name>SerialCustomDialog</name>
    <message>
        <source>AT指令：</source>
        <translation>AT command:</translation>
    </message>
    <message>
        <source>描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>SerialOpenFailure</name>
    <message>
        <source>没有权限打开串口 %1。请把当前用户加入 dialout 组：sudo usermod -aG dialout $USER，然后注销并重新登录</source>
        <translation>No permission to open the serial port %1. Add the current user to the dialout group: sudo usermod -aG dialout $USER, then log out and in again</translation>
    </message>
    <message>
        <source>串口 %1 不存在，设备可能已被拔出，请检查连接</source>
        <translation>The serial port %1 does not exist; the device may have been unplugged. Check the connection</translation>
    </message>
    <message>
        <source>串口被占用或者已经损坏</source>
        <translation>The port is in use or broken</translation>
    </message>
</context>
<context>
    <name>SerialPortAssistantWidget</name>
    <message>
        <source>接收总字节数：</source>
        <translation>Bytes received:</translation>
    </message>
    <message>
        <source>发送总字节数：</source>
        <translation>Bytes sent:</translation>
    </message>
    <message>
        <source>数据接收</source>
        <translation>Received data</translation>
    </message>
    <message>
        <source>添加命令</source>
        <translation>Add command</translation>
    </message>
    <message>
        <source>指令集</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>历史发送</source>
        <translation>History</translation>
    </message>
    <message>
        <source>命令索引表</source>
        <translation>Command index</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>单条发送</source>
        <translation>Single send</translation>
    </message>
    <message>
        <source>发送设置</source>
        <translation>Send settings</translation>
    </message>
    <message>
        <source>自动追加换行符</source>
        <translation>Append newline</translation>
    </message>
    <message>
        <source>循环周期</source>
        <translation>Repeat every</translation>
    </message>
    <message>
        <source>单位：ms</source>
        <translation>Unit: ms</translation>
    </message>
    <message>
        <source>快捷指令</source>
        <translation>Quick commands</translation>
    </message>
    <message>
        <source>解析指令</source>
        <translation>Parse command</translation>
    </message>
    <message>
        <source>校验指令</source>
        <translation>Check command</translation>
    </message>
    <message>
        <source>清空发送</source>
        <translation>Clear send</translation>
    </message>
    <message>
        <source>接收设置</source>
        <translation>Receive settings</translation>
    </message>
    <message>
        <source>显示时间信息</source>
        <translation>Show time</translation>
    </message>
    <message>
        <source>接收数据不显示</source>
        <translation>Hide received data</translation>
    </message>
    <message>
        <source>接收保存到文件</source>
        <translation>Save received to file</translation>
    </message>
    <message>
        <source>清空接收</source>
        <translation>Clear received</translation>
    </message>
    <message>
        <source>复位计数</source>
        <translation>Reset counters</translation>
    </message>
    <message>
        <source>命令生成器</source>
        <translation>Command builder</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID:</translation>
    </message>
    <message>
        <source>参数%1:</source>
        <translation>Parameter %1:</translation>
    </message>
    <message>
        <source>生成指令</source>
        <translation>Build command</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>操作1</source>
        <translation>Action 1</translation>
    </message>
    <message>
        <source>操作2</source>
        <translation>Action 2</translation>
    </message>
    <message>
        <source>操作3</source>
        <translation>Action 3</translation>
    </message>
    <message>
        <source>暂无介绍</source>
        <translation>No description</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>AT指令不能为空</source>
        <translation>The AT command must not be empty</translation>
    </message>
    <message>
        <source>暂无描述</source>
        <translation>No description</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>命令ID</source>
        <translation>Command ID</translation>
    </message>
    <message>
        <source>参数1</source>
        <translation>Parameter 1</translation>
    </message>
    <message>
        <source>参数3</source>
        <translation>Parameter 3</translation>
    </message>
    <message>
        <source>功能描述</source>
        <translation>What it does</translation>
    </message>
    <message>
        <source>触发获取一次系统状态数据</source>
        <translation>Read the system state once</translation>
    </message>
    <message>
        <source>触发获取一次AHRS数据</source>
        <translation>Read one AHRS record</translation>
    </message>
    <message>
        <source>设置输出模式：
Mode=1,数据流输出AHRS
Mode=100,禁止数据流模式，进入COMMAD模式</source>
        <translation>Set the output mode:
Mode=1: stream AHRS data
Mode=100: no stream, COMMAND mode</translation>
    </message>
    <message>
        <source>保存当前参数到FLASH</source>
        <translation>Save the current parameters to flash</translation>
    </message>
    <message>
        <source>读取参数，value为要读取的参数索引,
例如需读取串口输出波特率,则设置value=3;
读取AHRS输出频率(ODR),则设置value=21;
读取内部波特率配置，则设置value=31</source>
        <translation>Read a parameter; value is its index,
e.g. value=3 reads the serial baud rate;
value=21 reads the AHRS output rate (ODR);
value=31 reads the internal baud rate setting</translation>
    </message>
    <message>
        <source>执行软件重启</source>
        <translation>Restart the software</translation>
    </message>
    <message>
        <source>设置串口输出波特率，单位bps，value的有效值为：
</source>
        <translation>Set the serial baud rate in bps; valid values:
</translation>
    </message>
    <message>
        <source>115200，230400，460800，921600，1500000
</source>
        <translation>115200, 230400, 460800, 921600, 1500000
</translation>
    </message>
    <message>
        <source>value为其他值时,默认采用115200bps
</source>
        <translation>any other value means 115200 bps
</translation>
    </message>
    <message>
        <source>设置波特率参数后，需要重启才能生效。
</source>
        <translation>A new baud rate takes effect after a restart.
</translation>
    </message>
    <message>
        <source>不断电的设置流程：设置波特率，保存参数到flash，执行软件复位</source>
        <translation>Without a power cycle: set the baud rate, save to flash, restart the software</translation>
    </message>
    <message>
        <source>设置周期性AHRS数据输出频率，单位Hz，value的有效值为：
</source>
        <translation>Set the AHRS output rate in Hz; valid values:
</translation>
    </message>
    <message>
        <source>1，10，50，100，200，400
</source>
        <translation>1, 10, 50, 100, 200, 400
</translation>
    </message>
    <message>
        <source>value为其他值时，默认采用100Hz
</source>
        <translation>any other value means 100 Hz
</translation>
    </message>
    <message>
        <source>设置200Hz及以上输出频率，需要将波特率相应提高到115200以
</source>
        <translation>200 Hz and above need a baud rate above 115200
</translation>
    </message>
    <message>
        <source>上，满足宽带需求</source>
        <translation>for the bandwidth</translation>
    </message>
    <message>
        <source>内部滤波器配置，定义同SPI加速度计和陀螺仪滤波配
</source>
        <translation>Internal filter setting, as the SPI accelerometer and gyroscope filter
</translation>
    </message>
    <message>
        <source>置，默认0xBB，即47Hz</source>
        <translation>setting; default 0xBB, 47 Hz</translation>
    </message>
    <message>
        <source>请输入命令</source>
        <translation>Enter a command</translation>
    </message>
    <message>
        <source>正在循环发送命令中，请取消勾选之后再发送</source>
        <translation>Repeated sending is on; untick it before sending</translation>
    </message>
    <message>
        <source>固件正在升级当中，升级结束后再发送</source>
        <translation>A firmware upgrade is running; send after it ends</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>非法的十六进制字符串</source>
        <translation>Invalid hexadecimal text</translation>
    </message>
    <message>
        <source>解析内容不能为空</source>
        <translation>Nothing to parse</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>保存二进制数据</source>
        <translation>Save binary data</translation>
    </message>
    <message>
        <source>数据格式 (*.dat)</source>
        <translation>Data files (*.dat)</translation>
    </message>
</context>
<context>
    <name>SetPromptDialog</name>
    <message>
        <source>参数设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>状态：N/A</source>
        <translation>Status: N/A</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>不会被设置的行：</source>
        <translation>Lines that will not be set:</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>配置文件格式不正确</source>
        <translation>Wrong configuration file format</translation>
    </message>
    <message>
        <source>状态：正在设置第%1个</source>
        <translation>Status: setting item %1</translation>
    </message>
    <message>
        <source>未能全部设置成功,是否重试</source>
        <translation>Not everything was set. Retry?</translation>
    </message>
    <message>
        <source>状态：第%1个设置成功</source>
        <translation>Status: item %1 set</translation>
    </message>
    <message>
        <source>存储参数失败,是否重试</source>
        <translation>Saving the parameters failed. Retry?</translation>
    </message>
</context>
<context>
    <name>StationForm</name>
    <message>
        <source>未知的报告格式：%1</source>
        <translation>Unknown report format: %1</translation>
    </message>
    <message>
        <source>无法写入%1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>识别模块</source>
        <translation>Identify</translation>
    </message>
    <message>
        <source>备份参数</source>
        <translation>Back up parameters</translation>
    </message>
    <message>
        <source>烧写固件</source>
        <translation>Flash firmware</translation>
    </message>
    <message>
        <source>写入参数</source>
        <translation>Write parameters</translation>
    </message>
    <message>
        <source>自检</source>
        <translation>Self-test</translation>
    </message>
    <message>
        <source>无法打开连接</source>
        <translation>Cannot open the link</translation>
    </message>
    <message>
        <source>模块无应答</source>
        <translation>No answer from the module</translation>
    </message>
    <message>
        <source>条码与模块序列号不符</source>
        <translation>Label does not match the serial number</translation>
    </message>
    <message>
        <source>参数备份失败</source>
        <translation>Parameter backup failed</translation>
    </message>
    <message>
        <source>升级方式与连接不符</source>
        <translation>Upgrade mode does not fit the link</translation>
    </message>
    <message>
        <source>固件烧写失败</source>
        <translation>Flashing failed</translation>
    </message>
    <message>
        <source>固件校验失败</source>
        <translation>Firmware check failed</translation>
    </message>
    <message>
        <source>连接中断</source>
        <translation>Link lost</translation>
    </message>
    <message>
        <source>无数据输出</source>
        <translation>No data stream</translation>
    </message>
    <message>
        <source>加速度模值超限</source>
        <translation>Acceleration norm out of range</translation>
    </message>
    <message>
        <source>陀螺零偏超限</source>
        <translation>Gyro bias out of range</translation>
    </message>
    <message>
        <source>陀螺噪声超限</source>
        <translation>Gyro noise out of range</translation>
    </message>
    <message>
        <source>加速度噪声超限</source>
        <translation>Acceleration noise out of range</translation>
    </message>
    <message>
        <source>丢帧超限</source>
        <translation>Too many lost frames</translation>
    </message>
    <message>
        <source>温度超限</source>
        <translation>Temperature out of range</translation>
    </message>
    <message>
        <source>固件版本不符</source>
        <translation>Wrong firmware version</translation>
    </message>
    <message>
        <source>板卡代码不符</source>
        <translation>Wrong board code</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>测试中断</source>
        <translation>Test interrupted</translation>
    </message>
    <message>
        <source>序列号 %1，固件版本 %2，板卡代码 %3</source>
        <translation>Serial number %1, firmware version %2, board code %3</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>超限</source>
        <translation>Out of range</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>结论</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>加速度模值</source>
        <translation>Acceleration norm</translation>
    </message>
    <message>
        <source>陀螺零偏</source>
        <translation>Gyro bias</translation>
    </message>
    <message>
        <source>陀螺噪声</source>
        <translation>Gyro noise</translation>
    </message>
    <message>
        <source>加速度噪声</source>
        <translation>Acceleration noise</translation>
    </message>
    <message>
        <source>丢帧</source>
        <translation>Lost frames</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>帧</source>
        <translation>frames</translation>
    </message>
    <message>
        <source>（限 %1）</source>
        <translation> (limit %1)</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>标定陀螺零偏</source>
        <translation>Calibrated gyro bias</translation>
    </message>
    <message>
        <source>标定</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>标定时模块未保持静止</source>
        <translation>Module moved during calibration</translation>
    </message>
    <message>
        <source>标定值写入失败</source>
        <translation>Calibration write failed</translation>
    </message>
    <message>
        <source>标定未生效，已恢复原值</source>
        <translation>Calibration did not take; old values restored</translation>
    </message>
</context>
<context>
    <name>StationRecipe</name>
    <message>
        <source>缺失</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>应为非空文本</source>
        <translation>must be a non-empty text</translation>
    </message>
    <message>
        <source>应为数字</source>
        <translation>must be a number</translation>
    </message>
    <message>
        <source>应在 %1 与 %2 之间</source>
        <translation>must lie between %1 and %2</translation>
    </message>
    <message>
        <source>应为整数</source>
        <translation>must be a whole number</translation>
    </message>
    <message>
        <source>应为对象</source>
        <translation>must be an object</translation>
    </message>
    <message>
        <source>应为以下之一：%1</source>
        <translation>must be one of: %1</translation>
    </message>
    <message>
        <source>未知字段</source>
        <translation>unknown field</translation>
    </message>
    <message>
        <source>需要 min、max 或两者</source>
        <translation>needs min, max or both</translation>
    </message>
    <message>
        <source>min 大于 max</source>
        <translation>min is above max</translation>
    </message>
    <message>
        <source>没有此文件：%1</source>
        <translation>no such file: %1</translation>
    </message>
    <message>
        <source>JSON 第 %1 字节：%2</source>
        <translation>JSON at byte %1: %2</translation>
    </message>
    <message>
        <source>配方应为 JSON 对象</source>
        <translation>the recipe must be a JSON object</translation>
    </message>
    <message>
        <source>应为四个字符</source>
        <translation>must be four characters</translation>
    </message>
</context>
<context>
    <name>StationReport</name>
    <message>
        <source>产线工位报告</source>
        <translation>Station report</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>不合格原因</source>
        <translation>Failures by reason</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Runs</translation>
    </message>
    <message>
        <source>测量值</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>测试记录</source>
        <translation>Runs</translation>
    </message>
    <message>
        <source>开始（UTC）</source>
        <translation>Started (UTC)</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>测试 %1 次：合格 %2，不合格 %3，中断 %4，停止 %8。直通率：%5（%7 个模块中 %6 个一次合格）。</source>
        <translation>Runs %1: %2 passed, %3 failed, %4 interrupted, %8 stopped. First pass yield: %5 (%6 of %7 units).</translation>
    </message>
</context>
<context>
    <name>StationTileView</name>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>条码：%1</source>
        <translation>Label: %1</translation>
    </message>
    <message>
        <source>序列号：%1</source>
        <translation>Serial number: %1</translation>
    </message>
    <message>
        <source>等待开始</source>
        <translation>Waiting to start</translation>
    </message>
    <message>
        <source>测试中</source>
        <translation>Testing</translation>
    </message>
    <message>
        <source>正在停止</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
</context>
<context>
    <name>StationWidget</name>
    <message>
        <source>无法打开测试记录：%1</source>
        <translation>Cannot open the test records: %1</translation>
    </message>
    <message>
        <source>配方</source>
        <translation>Recipe</translation>
    </message>
    <message>
        <source>选择配方</source>
        <translation>Choose recipe</translation>
    </message>
    <message>
        <source>未选择配方</source>
        <translation>No recipe chosen</translation>
    </message>
    <message>
        <source>添加工位</source>
        <translation>Add unit</translation>
    </message>
    <message>
        <source>扫码：</source>
        <translation>Scan:</translation>
    </message>
    <message>
        <source>扫描模块条码</source>
        <translation>Scan the module label</translation>
    </message>
    <message>
        <source>操作员：</source>
        <translation>Operator:</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>全部停止</source>
        <translation>Stop all</translation>
    </message>
    <message>
        <source>导出报告</source>
        <translation>Export report</translation>
    </message>
    <message>
        <source>本班统计</source>
        <translation>This shift</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>单击查看该模块的测试记录</source>
        <translation>Click to see the test records of this module</translation>
    </message>
    <message>
        <source>串口 %1</source>
        <translation>Serial %1</translation>
    </message>
    <message>
        <source>配方 (*.json)</source>
        <translation>Recipes (*.json)</translation>
    </message>
    <message>
        <source>配方：%1</source>
        <translation>Recipe: %1</translation>
    </message>
    <message>
        <source>固件：不烧写</source>
        <translation>Firmware: not flashed</translation>
    </message>
    <message>
        <source>自检 %1 秒</source>
        <translation>Self-test %1 s</translation>
    </message>
    <message>
        <source>加速度模值 %1 g</source>
        <translation>Acceleration norm %1 g</translation>
    </message>
    <message>
        <source>陀螺零偏 %1 °/s</source>
        <translation>Gyro bias %1 °/s</translation>
    </message>
    <message>
        <source>陀螺噪声 %1 °/s</source>
        <translation>Gyro noise %1 °/s</translation>
    </message>
    <message>
        <source>加速度噪声 %1 g</source>
        <translation>Acceleration noise %1 g</translation>
    </message>
    <message>
        <source>丢帧 %1</source>
        <translation>Lost frames %1</translation>
    </message>
    <message>
        <source>温度 %1 °C</source>
        <translation>Temperature %1 °C</translation>
    </message>
    <message>
        <source>板卡代码 %1</source>
        <translation>Board code %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请选择串口或CAN通道</source>
        <translation>Choose a serial port or a CAN channel</translation>
    </message>
    <message>
        <source>该连接已在工位中</source>
        <translation>This link is already in the station</translation>
    </message>
    <message>
        <source>测试进行中，条码未分配</source>
        <translation>A test is running; the label was not assigned</translation>
    </message>
    <message>
        <source>没有等待条码的工位</source>
        <translation>No unit is waiting for a label</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>无法开始测试</source>
        <translation>Cannot start the test</translation>
    </message>
    <message>
        <source>已测：%1</source>
        <translation>Tested: %1</translation>
    </message>
    <message>
        <source>合格：%1</source>
        <translation>Passed: %1</translation>
    </message>
    <message>
        <source>不合格：%1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>直通率：%1</source>
        <translation>First-pass yield: %1</translation>
    </message>
    <message>
        <source>测试记录 %1</source>
        <translation>Test records %1</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>版本不同时烧写</source>
        <translation>Flash when the version differs</translation>
    </message>
    <message>
        <source>总是烧写</source>
        <translation>Always flash</translation>
    </message>
    <message>
        <source>不烧写</source>
        <translation>Never flash</translation>
    </message>
    <message>
        <source>固件版本：%1（%2，%3）</source>
        <translation>Firmware version: %1 (%2, %3)</translation>
    </message>
    <message>
        <source>；检查版本 %1</source>
        <translation>; check version %1</translation>
    </message>
    <message>
        <source>参数：不写入</source>
        <translation>Parameters: not written</translation>
    </message>
    <message>
        <source>标准参数：%1（容差 %2）</source>
        <translation>Standard parameters: %1 (tolerance %2)</translation>
    </message>
    <message>
        <source>须扫码</source>
        <translation>Label required</translation>
    </message>
    <message>
        <source>配方要求每个模块扫码，以下工位尚无条码：%1</source>
        <translation>The recipe needs a label for every module; these units have none yet: %1</translation>
    </message>
    <message>
        <source>已测：%1（停止 %2）</source>
        <translation>Tested: %1 (%2 stopped)</translation>
    </message>
    <message>
        <source>步骤</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>导出原始记录</source>
        <translation>Export raw records</translation>
    </message>
    <message>
        <source>无法写入%1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>已导出：%1</source>
        <translation>Exported: %1</translation>
    </message>
    <message>
        <source>报告已导出：%1</source>
        <translation>Report exported: %1</translation>
    </message>
    <message>
        <source>陀螺标定 %1 秒</source>
        <translation>Gyro calibration %1 s</translation>
    </message>
</context>
<context>
    <name>UpdateClient</name>
    <message>
        <source>未设置更新服务器：请在 config/config.ini 的 [update] 组中设置 servers（服务器地址，多个用逗号分隔）</source>
        <translation>No update server set: set servers in the [update] group of config/config.ini (server addresses, comma-separated)</translation>
    </message>
    <message>
        <source>未配置更新签名公钥，不安装未签名的更新：请在 config/config.ini 的 [update] 组中设置 publicKey（发布者的公钥）</source>
        <translation>No update signing key is set, and unsigned updates are not installed: set publicKey (the publisher&apos;s public key) in the [update] group of config/config.ini</translation>
    </message>
    <message>
        <source>更新签名公钥无效：publicKey 应为 32 字节公钥的 base64</source>
        <translation>Invalid update signing key: publicKey must be the base64 of a 32-byte public key</translation>
    </message>
    <message>
        <source>证书文件中没有证书：%1</source>
        <translation>No certificate in the certificate file: %1</translation>
    </message>
    <message>
        <source>校验失败</source>
        <translation>Check failed</translation>
    </message>
    <message>
        <source>下载超出签名的大小</source>
        <translation>The download exceeds its signed size</translation>
    </message>
    <message>
        <source>下载停滞，已中止</source>
        <translation>The download stalled and was stopped</translation>
    </message>
    <message>
        <source>下载不完整</source>
        <translation>Incomplete download</translation>
    </message>
    <message>
        <source>签名无效</source>
        <translation>Invalid signature</translation>
    </message>
    <message>
        <source>%1 bytes received, %2 allowed</source>
        <translation>%1 bytes received, %2 allowed</translation>
    </message>
    <message>
        <source>%1 bytes received</source>
        <translation>%1 bytes received</translation>
    </message>
    <message>
        <source>%1 of %2 bytes</source>
        <translation>%1 of %2 bytes</translation>
    </message>
</context>
<context>
    <name>UpdateOffer</name>
    <message>
        <source>版本文件的 %1 无效</source>
        <translation>Invalid %1 in the version file</translation>
    </message>
    <message>
        <source>更新已过期</source>
        <translation>The update has expired</translation>
    </message>
    <message>
        <source>更新不属于本产品</source>
        <translation>The update is not for this product</translation>
    </message>
    <message>
        <source>更新不属于本频道</source>
        <translation>The update is not for this channel</translation>
    </message>
</context>
<context>
    <name>UpgradeDialog</name>
    <message>
        <source>版本更新</source>
        <translation>Software update</translation>
    </message>
    <message>
        <source>更新内容:</source>
        <translation>What is new:</translation>
    </message>
    <message>
        <source>升级</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>暂无更新</source>
        <translation>No update available</translation>
    </message>
    <message>
        <source>固件升级正在进行</source>
        <translation>A firmware upgrade is running</translation>
    </message>
    <message>
        <source>正在记录数据</source>
        <translation>Data is being recorded</translation>
    </message>
    <message>
        <source>%1，安装程序暂不启动。下载的文件已保存：%2</source>
        <translation>%1, so the installer does not start now. The download is saved: %2</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>此更新没有签名：无法确认它来自发布者，也无法确认文件未被篡改。运行它可能让恶意程序在本机运行。仍要运行安装程序吗？
%1</source>
        <translation>This update is not signed: nothing shows that it comes from the publisher or that it was not altered. Running it could run malicious code on this computer. Run the installer anyway?
%1</translation>
    </message>
    <message>
        <source>安装程序未能启动：%1</source>
        <translation>The installer did not start: %1</translation>
    </message>
    <message>
        <source>产线测试正在进行</source>
        <translation>A station test is running</translation>
    </message>
    <message>
        <source>参数表请求正在进行</source>
        <translation>A parameter table request is running</translation>
    </message>
    <message>
        <source>启动脚本无法写入：%1</source>
        <translation>Cannot write the launcher script: %1</translation>
    </message>
    <message>
        <source>校验失败</source>
        <translation>Check failed</translation>
    </message>
</context>
<context>
    <name>UpgradeEngine</name>
    <message>
        <source>固件文件打开失败</source>
        <translation>Cannot open the firmware file</translation>
    </message>
    <message>
        <source>不支持的升级模式：%1</source>
        <translation>Unsupported upgrade mode: %1</translation>
    </message>
    <message>
        <source>已收到同步字符串：%1,若长时间不同步请重启</source>
        <translation>Sync text received: %1. If sync takes long, restart the module</translation>
    </message>
    <message>
        <source>开始升级...</source>
        <translation>Starting the upgrade...</translation>
    </message>
    <message>
        <source>正在升级...</source>
        <translation>Upgrading...</translation>
    </message>
    <message>
        <source>等待v2 bootloader同步,若不同步请重启</source>
        <translation>Waiting for the v2 bootloader to sync; if it does not, restart the module</translation>
    </message>
    <message>
        <source>v2 bootloader无响应</source>
        <translation>No answer from the v2 bootloader</translation>
    </message>
    <message>
        <source>v2 bootloader同步成功</source>
        <translation>v2 bootloader in sync</translation>
    </message>
    <message>
        <source>擦除失败，正在重新升级</source>
        <translation>Erase failed, upgrading again</translation>
    </message>
    <message>
        <source>擦除成功</source>
        <translation>Erased</translation>
    </message>
    <message>
        <source>烧写失败，正在重新升级</source>
        <translation>Writing failed, upgrading again</translation>
    </message>
    <message>
        <source>校验失败，请重新升级</source>
        <translation>Check failed, upgrade again</translation>
    </message>
    <message>
        <source>请求bootloader固件大小失败</source>
        <translation>Cannot get the firmware size from the bootloader</translation>
    </message>
    <message>
        <source>升级成功</source>
        <translation>Upgrade done</translation>
    </message>
    <message>
        <source>等待v1 bootloader同步,若不同步请重启</source>
        <translation>Waiting for the v1 bootloader to sync; if it does not, restart the module</translation>
    </message>
    <message>
        <source>v1 bootloader同步无响应</source>
        <translation>No answer from the v1 bootloader</translation>
    </message>
    <message>
        <source>v1 bootloader同步成功</source>
        <translation>v1 bootloader in sync</translation>
    </message>
    <message>
        <source>文件命名错误</source>
        <translation>Wrong file name</translation>
    </message>
    <message>
        <source>擦除失败，重新开始</source>
        <translation>Erase failed, starting again</translation>
    </message>
    <message>
        <source>取消升级</source>
        <translation>Upgrade cancelled</translation>
    </message>
    <message>
        <source>烧写失败，请重新升级</source>
        <translation>Writing failed, upgrade again</translation>
    </message>
    <message>
        <source>获取总线ID数量中...</source>
        <translation>Counting the bus IDs...</translation>
    </message>
    <message>
        <source>串口打开失败</source>
        <translation>Cannot open the serial port</translation>
    </message>
    <message>
        <source>文件名不对</source>
        <translation>Wrong file name</translation>
    </message>
    <message>
        <source>没有设备升级</source>
        <translation>No device to upgrade</translation>
    </message>
    <message>
        <source>没有设备升级成功</source>
        <translation>No device was upgraded</translation>
    </message>
    <message>
        <source>部分设备升级失败，未升级的总线ID：%1</source>
        <translation>Some devices failed; bus IDs not upgraded: %1</translation>
    </message>
    <message>
        <source>正在设置第[%1]个USB转CAN发送ID</source>
        <translation>Setting USB-CAN send ID [%1]</translation>
    </message>
    <message>
        <source>等待bootloader同步,若不同步请重启</source>
        <translation>Waiting for the bootloader to sync; if it does not, restart the module</translation>
    </message>
    <message>
        <source>等待bootloader同步，若不同步请重启</source>
        <translation>Waiting for the bootloader to sync; if it does not, restart the module.</translation>
    </message>
    <message>
        <source>bootloader同步成功</source>
        <translation>Bootloader in sync</translation>
    </message>
    <message>
        <source>bootloader无响应</source>
        <translation>No answer from the bootloader</translation>
    </message>
    <message>
        <source>开始擦除</source>
        <translation>Erasing</translation>
    </message>
    <message>
        <source>开始设置CAN波特率</source>
        <translation>Setting the CAN bit rate</translation>
    </message>
    <message>
        <source>进入CAN配置模式失败</source>
        <translation>Cannot enter the CAN setup mode</translation>
    </message>
    <message>
        <source>查询当前波特率</source>
        <translation>Reading the current bit rate</translation>
    </message>
    <message>
        <source>查询CAN波特率失败</source>
        <translation>Cannot read the CAN bit rate</translation>
    </message>
    <message>
        <source>当前波特率不用重新设置</source>
        <translation>The bit rate is already right</translation>
    </message>
    <message>
        <source>设置CAN波特率失败</source>
        <translation>Cannot set the CAN bit rate</translation>
    </message>
    <message>
        <source>退出CAN设置模式</source>
        <translation>Leaving the CAN setup mode</translation>
    </message>
    <message>
        <source>退出CAN设置模式成功</source>
        <translation>Left the CAN setup mode</translation>
    </message>
    <message>
        <source>退出CAN设置模式失败</source>
        <translation>Cannot leave the CAN setup mode</translation>
    </message>
    <message>
        <source>擦除失败</source>
        <translation>Erase failed</translation>
    </message>
    <message>
        <source>升级中...</source>
        <translation>Upgrading...</translation>
    </message>
</context>
<context>
    <name>UpgradeParamKeeper</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>无法读取模块参数(%1)，升级前未能备份。是否仍然升级？</source>
        <translation>Cannot read the module parameters (%1), so no backup was made. Upgrade anyway?</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>是否将模块参数与升级前的备份对比，并恢复勾选的参数？
备份：%1</source>
        <translation>Compare the module parameters with the backup from before the upgrade and restore the ticked ones?
Backup: %1</translation>
    </message>
</context>
<context>
    <name>VersionTexts</name>
    <message>
        <source>主机</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>从机</source>
        <translation>Slave</translation>
    </message>
    <message>
        <source>固件版本：</source>
        <translation>Firmware:</translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation>Hardware:</translation>
    </message>
    <message>
        <source>底板版本：</source>
        <translation>Base board:</translation>
    </message>
    <message>
        <source>配置扇区故障码：</source>
        <translation>Config sector fault:</translation>
    </message>
    <message>
        <source>校准扇区故障码：</source>
        <translation>Calibration sector fault:</translation>
    </message>
    <message>
        <source>主从机：</source>
        <translation>Master/slave:</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
</context>
<context>
    <name>WorkerThreadDecode</name>
    <message>
        <source>,解码成功数：</source>
        <translation>, decoded: </translation>
    </message>
    <message>
        <source>打不开文件：%1（%2）</source>
        <translation>Cannot open file: %1 (%2)</translation>
    </message>
    <message>
        <source>正在解码中..，解码误码数：</source>
        <translation>Decoding.., errors: </translation>
    </message>
    <message>
        <source>读取文件出错（%1），只解码了出错之前的部分；</source>
        <translation>Error reading the file (%1); only the part before it was decoded; </translation>
    </message>
    <message>
        <source>解码误码数：</source>
        <translation>Errors: </translation>
    </message>
    <message>
        <source>没有解出对应帧，请确认数据文件是否正确</source>
        <translation>No frames decoded; check that this is the right data file</translation>
    </message>
    <message>
        <source>解码完成，解码误码数：</source>
        <translation>Decoding done, errors: </translation>
    </message>
    <message>
        <source>；输出文件写入失败：%1（%2）</source>
        <translation>; writing the output failed: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>WorkerThreadUpdate</name>
    <message>
        <source>下载不完整</source>
        <translation>Incomplete download</translation>
    </message>
    <message>
        <source>更新中没有安装程序：%1</source>
        <translation>The update has no installer: %1</translation>
    </message>
</context>
<context>
    <name>pCanWidget</name>
    <message>
        <source>AHRS系列 </source>
        <translation>AHRS series </translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>设备ID：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>正在回放记录，请先关闭回放窗口再连接设备</source>
        <translation>A recording is playing; close the replay window before connecting a device</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>固件正在升级当中,是否断开连接</source>
        <translation>A firmware upgrade is running. Disconnect anyway?</translation>
    </message>
    <message>
        <source>产线工位正在测试当中,是否断开连接</source>
        <translation>The station is testing. Disconnect anyway?</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>串口不存在或已经被占用 </source>
        <translation>The serial port does not exist or is in use </translation>
    </message>
    <message>
        <source>关闭的串口不存在 </source>
        <translation>The port being closed does not exist </translation>
    </message>
    <message>
        <source>未检测到 USB-CAN 设备</source>
        <translation>No USB-CAN adapter found</translation>
    </message>
    <message>
        <source>USB-CAN 设备已经被拔出</source>
        <translation>The USB-CAN adapter was unplugged</translation>
    </message>
</context>
<context>
    <name>parameterfile</name>
    <message>
        <source>第%1行：不是“名称:数值”，读取在此停止，此行及以后各行未读取</source>
        <translation>Line %1: not &quot;name:value&quot;; reading stopped here, this and later lines were not read</translation>
    </message>
    <message>
        <source>第%1行：数值“%2”不是数字，已跳过</source>
        <translation>Line %1: value &quot;%2&quot; is not a number, skipped</translation>
    </message>
    <message>
        <source>第%1行：“%2”被第%3行的值取代</source>
        <translation>Line %1: &quot;%2&quot; is replaced by the value on line %3</translation>
    </message>
    <message>
        <source>第%1行：“%2”不是参数名，已跳过</source>
        <translation>Line %1: &quot;%2&quot; is not a parameter name, skipped</translation>
    </message>
    <message>
        <source>无法打开文件：%1</source>
        <translation>Cannot open file: %1</translation>
    </message>
</context>
<context>
    <name>parameternames</name>
    <message>
        <source>软件版本号</source>
        <translation>Software version</translation>
    </message>
    <message>
        <source>硬件版本号</source>
        <translation>Hardware version</translation>
    </message>
    <message>
        <source>参数版本号</source>
        <translation>Parameter version</translation>
    </message>
    <message>
        <source>串口波特率</source>
        <translation>Serial baud rate</translation>
    </message>
    <message>
        <source>设置IMU方向</source>
        <translation>IMU orientation</translation>
    </message>
    <message>
        <source>设置静态校准时长阈值</source>
        <translation>Static calibration time threshold</translation>
    </message>
    <message>
        <source>设置角速率量程限制值</source>
        <translation>Angular rate range limit</translation>
    </message>
    <message>
        <source>静止检测开关</source>
        <translation>Standstill detection</translation>
    </message>
    <message>
        <source>陀螺零偏X轴</source>
        <translation>Gyro bias X</translation>
    </message>
    <message>
        <source>陀螺零偏Y轴</source>
        <translation>Gyro bias Y</translation>
    </message>
    <message>
        <source>陀螺零偏Z轴</source>
        <translation>Gyro bias Z</translation>
    </message>
    <message>
        <source>陀螺标定速率</source>
        <translation>Gyro calibration rate</translation>
    </message>
    <message>
        <source>温度标定最小温度</source>
        <translation>Temperature calibration minimum</translation>
    </message>
    <message>
        <source>温度标定最大温度</source>
        <translation>Temperature calibration maximum</translation>
    </message>
    <message>
        <source>温度标定预设结束温度</source>
        <translation>Temperature calibration end</translation>
    </message>
    <message>
        <source>Flash读写测试位</source>
        <translation>Flash read/write test bit</translation>
    </message>
    <message>
        <source>安装误差X轴</source>
        <translation>Mounting error X</translation>
    </message>
    <message>
        <source>安装误差Y轴</source>
        <translation>Mounting error Y</translation>
    </message>
    <message>
        <source>安装误差Z轴</source>
        <translation>Mounting error Z</translation>
    </message>
    <message>
        <source>加速度计量程：0~3</source>
        <translation>Accelerometer range: 0~3</translation>
    </message>
    <message>
        <source>陀螺仪量程：0~4</source>
        <translation>Gyroscope range: 0~4</translation>
    </message>
    <message>
        <source>数据输出频率</source>
        <translation>Output rate</translation>
    </message>
    <message>
        <source>低功耗模式</source>
        <translation>Low-power mode</translation>
    </message>
    <message>
        <source>ACC屏蔽位1</source>
        <translation>ACC mask 1</translation>
    </message>
    <message>
        <source>GYRO屏蔽位1</source>
        <translation>GYRO mask 1</translation>
    </message>
    <message>
        <source>数据流模式</source>
        <translation>Stream mode</translation>
    </message>
    <message>
        <source>标度因子计数值</source>
        <translation>Scale factor count</translation>
    </message>
    <message>
        <source>SPI或I2C使能</source>
        <translation>SPI or I2C enable</translation>
    </message>
    <message>
        <source>动态/静态倾角</source>
        <translation>Dynamic/static tilt</translation>
    </message>
    <message>
        <source>CAN使能</source>
        <translation>CAN enable</translation>
    </message>
    <message>
        <source>I2C从机地址</source>
        <translation>I2C slave address</translation>
    </message>
    <message>
        <source>滤波器设置值</source>
        <translation>Filter setting</translation>
    </message>
    <message>
        <source>ACC屏蔽位2</source>
        <translation>ACC mask 2</translation>
    </message>
    <message>
        <source>GYRO屏蔽位2</source>
        <translation>GYRO mask 2</translation>
    </message>
    <message>
        <source>坐标系</source>
        <translation>Axes</translation>
    </message>
</context>
<context>
    <name>pcan</name>
    <message>
        <source>已启动</source>
        <translation>up</translation>
    </message>
    <message>
        <source>未启动</source>
        <translation>down</translation>
    </message>
</context>
<context>
    <name>socketcan</name>
    <message>
        <source>CAN 接口 %1 未启动，请先在终端运行：%2</source>
        <translation>The CAN interface %1 is down. Run this in a terminal first: %2</translation>
    </message>
</context>
</TS>
