-- The tables of a device database, in the column order the program reads them. The build
-- creates them before loading a device's rows; the demo data generator and the tests use them too.
CREATE TABLE OverView (GroupNo INTEGER, GroupCode TEXT, GroupName TEXT, ParamCount INTEGER);
CREATE TABLE Parameter (Id INTEGER, FunctionNum TEXT, RegisterAddr INTEGER, Describe TEXT,
  MinValue INTEGER, MaxValue INTEGER, InitValue INTEGER, Format TEXT, MinText TEXT, MaxText TEXT,
  DefaultText TEXT, Attribute INTEGER, Unit TEXT, Help TEXT);
CREATE TABLE SelectList (Id INTEGER, RegisterAddr INTEGER, FunctionNum TEXT, ItemValue INTEGER, ItemText TEXT);
CREATE TABLE MonitorParam (Id INTEGER, Unit TEXT, Name TEXT, RegisterAddr INTEGER);
CREATE TABLE StateWord (Id INTEGER, RegisterAddr INTEGER, Text TEXT, Mask INTEGER, TestKind INTEGER);
CREATE TABLE AlarmWord (Id INTEGER, RegisterAddr INTEGER, Text TEXT, Mask INTEGER);
CREATE TABLE OperateWord (Id INTEGER, RegisterAddr INTEGER, Name TEXT, Value INTEGER);
CREATE TABLE SelfDef (Id INTEGER, Name TEXT, RegisterAddr INTEGER, MinValue INTEGER, MaxValue INTEGER,
  Attribute INTEGER, Format TEXT);
