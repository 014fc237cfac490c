<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AHRSDataWidget</name>
    <message>
        <source>数据显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>丢包检测：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开启</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>丢包清零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帧间隔(ms)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间同步检测：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取更新率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除曲线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存二进制数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据保存路径: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>关于：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DAZIrarav 传感器上位机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>版本号：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AllParameterWidget</name>
    <message>
        <source>用户参数表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数名        </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数     </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注释      </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前请求未完成，不能进行其他操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先刷新参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>以下参数值不是数字，未写入任何参数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定恢复默认参数吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择保存路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-参数表.csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件导出成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件导出失败,请检查保存路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件中无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>与文件一致</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 项不同</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：对比完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择标准参数文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数文件(*.csv *.txt);;All files(*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件格式不正确: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级后模块未应答版本信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先对比文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有勾选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在设置参数....,若无响应,则重启设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>勾选的%1项已写入，读回一致</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未生效：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-标准参数.csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存为标准文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数表(*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CoordParamsSet</name>
    <message>
        <source>使用说明</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. 坐标系需要满足右手系
2. 重置功能设置为默认方向: +Ux+Uy+Uz
3. 首先配置X轴朝向，然后配置Y轴朝向，Z轴朝向自动计算。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DataDecodeDialog</name>
    <message>
        <source>数据解码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解码数据流：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源文件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开源文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标文件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择保存路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>进度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开数据文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据格式 (*.dat *.asc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请断开串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源文件和保存路径不能为空</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FirmwareUpgradeForm</name>
    <message>
        <source>固件文件打开失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名不对</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write file %1:
%2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FirmwareUpgradeWidget</name>
    <message>
        <source>其它设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB转CAN模块自身升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB转CAN波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>兼容模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>批量升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCAN升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级进度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已升级数量：N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未升级数量：N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCAN升级设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>华大固件crc计算</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>计算</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CRC：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加密</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加密文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级结束：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在取消升级...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备数量是否符合实际</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已升级数量：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未升级数量：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部升级成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Files (*.firmware)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请连接串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>firmware Files (*.firmware)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开待加密文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bin Files (*.bin)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(*.firmware)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未检测到设备</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Imu33DataWidget</name>
    <message>
        <source>模块选择：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存二进制数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据保存路径：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImuParameterConfigWidget</name>
    <message>
        <source>读取参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>坐标系设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用户参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>初始数据流状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新率(Hz)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度计滤波器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺仪滤波器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动扣陀螺零偏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺零偏X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺零偏Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺零偏Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>其他参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装角X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装角Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装角Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>坐标系</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CAN ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一键导入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择保存路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-参数表.csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：文件导出失败,请检查保存路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：参数正在导出中.....</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：文件导出成功,导出路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择配置文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件(*.txt *.csv);;All files(*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置文件路径不能为空！！！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置文件格式不正确</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置文件中以下各行不会被设置：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImuParameterForm</name>
    <message>
        <source>命令模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AHRS数据流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>其它</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开启</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择初始数据流模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请保证输入自定义波特率为纯数字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选自动扣陀螺零偏开关值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请保证输入自定义更新率为纯数字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>115200最大ODR只支持100Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择滤波器</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkIntegrity</name>
    <message>
        <source>%1 帧/秒  丢样 %2  校验错 %3  最长间隔 %4 ms  抖动 %5 µs</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LivePageHelper</name>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在回放记录，关闭回放窗口后才能保存数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认对话框</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请确认是否停止采集数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存二进制数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据格式 (*.dat)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LongCommandCheck</name>
    <message>
        <source>校验通过</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校验失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令不能为空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未知字符,请保持格式一致,以逗号(,)或者空格( )分割</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检验字符串长度过短</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>上位机版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口功能工具集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>非串口功能工具</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RX：0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TX:0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>底板版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置扇区故障码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准扇区故障码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>主从机：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模式启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件工具</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件正在升级,请取消升级之后切换页面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>产线工位正在测试,请停止测试之后切换页面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RX：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TX：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在回放记录，关闭回放窗口后才能连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在回放记录：设备命令不可用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>双击清零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件正在升级当中，是否退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>产线工位正在测试当中，是否退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AHRS正在保存数据，是否退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9/33IMU正在保存数据，是否退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认对话框</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请确认是否关闭上位机</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NoiseAnalysisWidget</name>
    <message>
        <source>打开记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出 CSV/PNG/YAML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开一个 .dat 记录文件，计算各轴的 Allan 方差</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>τ (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺 Allan 偏差 (°/s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度计 Allan 偏差 (g)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开数据文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据格式 (*.dat *.asc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在分析：%1 ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间戳无法给出采样周期：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1：%2 个样本，%3 s，采样周期 %4 s，丢样 %5 处</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已导出 allan.csv、allan.png、imu.yaml 到 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入文件：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OpenSerialWidget</name>
    <message>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在回放记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在回放记录，请先关闭回放窗口再连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件正在升级当中,是否断开连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>产线工位正在测试当中,是否断开连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择串口号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请关闭保存AHRS数据之后才能断开串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请关闭保存数据之后才能断开串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请检查波特率是否为纯数字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波特率必须大于300</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查询波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口被占用或者已经损坏</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ParamTableClient</name>
    <message>
        <source>参数表未完整读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送用户参数中断</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ParamTableRequest</name>
    <message>
        <source>状态：N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在设置参数....,若无响应,则重启设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令发送成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ParameterBackup</name>
    <message>
        <source>模块未应答版本信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数备份写入失败: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有升级前的参数备份</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级后模块未应答版本信息</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PeopleNavMainWidget</name>
    <message>
        <source>取消保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存数据文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>旋转角度: N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空轨迹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>曲线更新频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文字更新频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>曲线自适应范围刷新时间间隔：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭自适应刷新</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReplayWidget</name>
    <message>
        <source>打开记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最快</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖入或打开一个 .dat 记录文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开数据文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据格式 (*.dat *.asc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回放：%1（%2 帧）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有记录说明文件</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SerialCustomDialog</name>
    <message>
        <source>AT指令：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>描述</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SerialPortAssistantWidget</name>
    <message>
        <source>串口助手</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收总字节数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送总字节数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据接收</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加命令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>指令集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>历史发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令索引表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单条发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动追加换行符</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>循环周期</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单位：ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快捷指令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解析指令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校验指令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示时间信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收数据不显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收保存到文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空接收</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复位计数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令生成器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数%1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>生成指令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>说明</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂无介绍</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AT指令不能为空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂无描述</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>功能描述</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>触发获取一次系统状态数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>触发获取一次AHRS数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置输出模式：
Mode=1,数据流输出AHRS
Mode=100,禁止数据流模式，进入COMMAD模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存当前参数到FLASH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取参数，value为要读取的参数索引,
例如需读取串口输出波特率,则设置value=3;
读取AHRS输出频率(ODR),则设置value=21;
读取内部波特率配置，则设置value=31</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>执行软件重启</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置串口输出波特率，单位bps，value的有效值为：
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>115200，230400，460800，921600，1500000
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>value为其他值时,默认采用115200bps
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置波特率参数后，需要重启才能生效。
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不断电的设置流程：设置波特率，保存参数到flash，执行软件复位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置周期性AHRS数据输出频率，单位Hz，value的有效值为：
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1，10，50，100，200，400
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>value为其他值时，默认采用100Hz
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置200Hz及以上输出频率，需要将波特率相应提高到115200以
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上，满足宽带需求</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内部滤波器配置，定义同SPI加速度计和陀螺仪滤波配
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>置，默认0xBB，即47Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入命令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在循环发送命令中，请取消勾选之后再发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件正在升级当中，升级结束后再发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>非法的十六进制字符串</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解析内容不能为空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存二进制数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据格式 (*.dat)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SetPromptDialog</name>
    <message>
        <source>参数设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不会被设置的行：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未成功连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置文件格式不正确</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：正在设置第%1个</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未能全部设置成功,是否重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：第%1个设置成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>存储参数失败,是否重试</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StationForm</name>
    <message>
        <source>未知的报告格式：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入%1：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别模块</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>备份参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>烧写固件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自检</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法打开连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模块无应答</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>条码与模块序列号不符</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参数备份失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级方式与连接不符</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件烧写失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件校验失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接中断</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无数据输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度模值超限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺零偏超限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺噪声超限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度噪声超限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>丢帧超限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>温度超限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件版本不符</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>板卡代码不符</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>超时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测试中断</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StationTileView</name>
    <message>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>移除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>条码：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>等待开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测试中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已停止</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StationWidget</name>
    <message>
        <source>无法打开测试记录：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配方</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择配方</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未选择配方</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加工位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>扫码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>扫描模块条码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作员：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出报告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本班统计</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原因</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单击查看该模块的测试记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配方 (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配方：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件：不烧写</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件版本：%1（%2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自检 %1 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度模值 %1 g</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺零偏 %1 °/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>陀螺噪声 %1 °/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度噪声 %1 g</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>丢帧 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>温度 %1 °C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>板卡代码 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择串口或CAN通道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该连接已在工位中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测试进行中，条码未分配</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有等待条码的工位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法开始测试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已测：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>合格：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不合格：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>直通率：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测试记录 %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpgradeDialog</name>
    <message>
        <source>版本更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新内容:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂无更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件升级正在进行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在记录数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1，安装程序暂不启动。下载的文件已保存：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>此更新没有签名：无法确认它来自发布者，也无法确认文件未被篡改。运行它可能让恶意程序在本机运行。仍要运行安装程序吗？
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装程序未能启动：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpgradeParamKeeper</name>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法读取模块参数(%1)，升级前未能备份。是否仍然升级？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否将模块参数与升级前的备份对比，并恢复勾选的参数？
备份：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VersionTexts</name>
    <message>
        <source>主机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>底板版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置扇区故障码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准扇区故障码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>主从机：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkerThreadImu</name>
    <message>
        <source>记录文件写入失败，已停止记录：%1（%2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCAN未连接，无法升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口未打开，无法升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口错误：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkerThreadUpdate</name>
    <message>
        <source>未设置更新服务器：请在 config/config.ini 的 [update] 组中设置 servers（服务器地址，多个用逗号分隔）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>签名无效</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校验失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载不完整</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pCanWidget</name>
    <message>
        <source>AHRS系列 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备ID：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在回放记录，请先关闭回放窗口再连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件正在升级当中,是否断开连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>产线工位正在测试当中,是否断开连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口不存在或已经被占用 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭的串口不存在 </source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
