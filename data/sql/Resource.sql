-- Language choice and the numbered user-visible texts (row n is text id n) in Chinese and English,
-- the rows of the tables in ResourceSchema.sql.
INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);
INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 0);

INSERT INTO Resource VALUES (1, 'ID_BUTTON_READ', '读取', 'Read');
INSERT INTO Resource VALUES (2, 'ID_BUTTON_WRITE', '写入', 'Write');
INSERT INTO Resource VALUES (3, 'ID_BUTTON_DETAIL', '详情', 'Details');
INSERT INTO Resource VALUES (4, 'ID_MSG_LINK_TYPE_CHANGE', '更改通讯方式会影响当前工程中的所有站点，是否继续？', 'Changing the link type affects every station of the project. Continue?');
INSERT INTO Resource VALUES (5, 'ID_MSG_CLOSE_LINK_FIRST', '请先断开通讯连接。', 'Please disconnect the communication link first.');
INSERT INTO Resource VALUES (6, 'ID_MSG_CLOSE_485_FIRST', '请先断开RS-485串口连接。', 'Please disconnect the RS-485 serial link first.');
INSERT INTO Resource VALUES (7, 'ID_MSG_NO_SUCH_STATION', '工程中没有该地址的站点。', 'There is no station with this address in the project.');
INSERT INTO Resource VALUES (8, 'ID_MSG_DEVICE_TYPE_DIFFERS', '目标站点的设备型号与当前站点不同。', 'The target station is a different device type from the station shown.');
INSERT INTO Resource VALUES (9, 'ID_MSG_OPEN_485_FIRST', '请先打开RS-485串口连接。', 'Please connect the RS-485 serial link first.');
INSERT INTO Resource VALUES (10, 'ID_MSG_OPEN_DEVICE_FIRST', '请先连接通讯设备。', 'Please connect the communication device first.');
INSERT INTO Resource VALUES (11, 'ID_RESERVED_11', '保留', 'Reserved');
INSERT INTO Resource VALUES (12, 'ID_RESERVED_12', '保留', 'Reserved');
INSERT INTO Resource VALUES (13, 'ID_PARAMETER_AREA', '参数设置 - 站点', 'Parameters of station ');
INSERT INTO Resource VALUES (14, 'ID_BUTTON_CONNECT', '连接', 'Connect');
INSERT INTO Resource VALUES (15, 'ID_BUTTON_DISCONNECT', '断开', 'Disconnect');
INSERT INTO Resource VALUES (16, 'ID_MSG_NO_STATION', '工程中还没有站点，请先新建工程或添加设备。', 'The project has no station yet. Create a project or add a device first.');
INSERT INTO Resource VALUES (17, 'ID_MSG_NO_PARAMETERS', '参数列表为空，请先选择一个站点。', 'The parameter list is empty. Select a station first.');
INSERT INTO Resource VALUES (18, 'ID_MSG_TYPE_MISMATCH', '文件中的设备型号与工程中的站点不符。', 'The device type in the file does not match any station of the project.');
INSERT INTO Resource VALUES (19, 'ID_MSG_BUSY', '参数操作正在进行，请稍候。', 'A parameter operation is still running. Please wait.');
INSERT INTO Resource VALUES (20, 'ID_ALARM_ROW', '故障代码', 'Alarm code');
INSERT INTO Resource VALUES (21, 'ID_MSG_FILE_MISMATCH', '该文件与当前语言或设备数据库不匹配，无法载入。', 'The file does not match the current language or device database and cannot be loaded.');
INSERT INTO Resource VALUES (22, 'ID_MSG_SWITCH_LANGUAGE', '切换语言需要重新启动程序，是否现在退出？', 'Switching the language needs a restart. Close the program now?');
INSERT INTO Resource VALUES (23, 'ID_MSG_USB_OPEN_FAILED', 'USB设备打开失败，请检查连接。', 'The USB device could not be opened. Please check the connection.');
INSERT INTO Resource VALUES (24, 'ID_MSG_OPEN_USB_FIRST', '请先打开USB设备。', 'Please connect the USB device first.');
INSERT INTO Resource VALUES (25, 'ID_MSG_CLOSE_USB_FIRST', '请先断开USB设备连接。', 'Please disconnect the USB device first.');
INSERT INTO Resource VALUES (26, 'ID_MSG_STATION_EXISTS', '该站点地址已存在，请选择其他地址。', 'A station with this address already exists. Choose another address.');
INSERT INTO Resource VALUES (27, 'ID_MSG_NO_ANSWER', '%1 个功能码（共 %2 个）没有应答。', '%1 of %2 function codes did not answer');
INSERT INTO Resource VALUES (28, 'ID_MSG_NOT_WRITTEN', '%1 个功能码（共 %2 个）未写入：其数值既未从驱动器读取、未从文件载入，也未输入，或未通过数值检查。这些行已在列表中标红，提示中写明原因。', '%1 of %2 function codes were not written: their value was not read from the drive, loaded from a file or typed in, or it fails the value check. They are marked red in the list; each row''s tooltip says why.');
INSERT INTO Resource VALUES (29, 'ID_MSG_NO_FUNCTION_CODES', '参数列表中没有功能码，请先选择一个站点。未读取或写入任何数据。', 'The parameter list holds no function codes. Choose a station first. Nothing was read or written.');
INSERT INTO Resource VALUES (30, 'ID_MSG_NOTHING_TICKED', '没有勾选任何功能码。未读取或写入任何数据。', 'No function code is ticked. Nothing was read or written.');
INSERT INTO Resource VALUES (31, 'ID_REASON_NO_VALUE', '未写入：尚无从驱动器读取、从文件载入或输入的数值。', 'Not written: no value has been read from the drive, loaded from a file or typed in.');
INSERT INTO Resource VALUES (32, 'ID_REASON_CHECK_FAILED', '未写入，数值检查结果：', 'Not written, the value check says:');
INSERT INTO Resource VALUES (33, 'ID_NOT_IN_LIST', '（不在列表中）', '(not in list)');
