-- The tables of the resource database: the language choice and the numbered user-visible texts.
CREATE TABLE Language (LanguageIndex INTEGER, LanguageKey TEXT, Selected INTEGER);
CREATE TABLE Resource (Id INTEGER, Name TEXT, Chinese TEXT, English TEXT);
