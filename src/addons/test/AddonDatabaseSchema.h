/*
 * Supplies the schema text that AddonDatabaseTest.cpp compares with the tool's output for a newly
 * made database. The comparison covers the whole string, so the order of the statements, their
 * spacing and their line breaks count as much as the columns do.
 */
#pragma once

// What "sqlite3 Addons20.db .schema" prints for a database the program
// made: the version table, the ten tables and the nine indices. The two
// link indices keep the newline their statements end with.

namespace addontest
{

// SQLite keeps the text of a statement much as it was given, so uneven spacing such as "type
// text,name text" has to be copied as it is. The literals join without a separator: "description "
// needs its closing blank before "text" on the next line.
inline constexpr const char* AddonDatabaseSchema =
    "CREATE TABLE version (idVersion integer, iCompressCount integer);\n"
    "CREATE TABLE addon (id integer primary key, type text,name text, summary text, description "
    "text, stars integer,path text, addonID text, icon text, version text, changelog text, fanart "
    "text, author text, disclaimer text,minversion text);\n"
    "CREATE TABLE addonextra (id integer, key text, value text);\n"
    "CREATE TABLE dependencies (id integer, addon text, version text, optional boolean);\n"
    "CREATE TABLE repo (id integer primary key, addonID text,checksum text, lastcheck text, "
    "version text);\n"
    "CREATE TABLE addonlinkrepo (idRepo integer, idAddon integer);\n"
    "CREATE TABLE disabled (id integer primary key, addonID text);\n"
    "CREATE TABLE broken (id integer primary key, addonID text, reason text);\n"
    "CREATE TABLE blacklist (id integer primary key, addonID text);\n"
    "CREATE TABLE package (id integer primary key, addonID text, filename text, hash text);\n"
    "CREATE TABLE system (id integer primary key, addonID text);\n"
    "CREATE INDEX idxAddon ON addon(addonID);\n"
    "CREATE INDEX idxAddonExtra ON addonextra(id);\n"
    "CREATE INDEX idxDependencies ON dependencies(id);\n"
    "CREATE UNIQUE INDEX ix_addonlinkrepo_1 ON addonlinkrepo ( idAddon, idRepo )\n;\n"
    "CREATE UNIQUE INDEX ix_addonlinkrepo_2 ON addonlinkrepo ( idRepo, idAddon )\n;\n"
    "CREATE UNIQUE INDEX idxDisabled ON disabled(addonID);\n"
    "CREATE UNIQUE INDEX idxBroken ON broken(addonID);\n"
    "CREATE UNIQUE INDEX idxBlack ON blacklist(addonID);\n"
    "CREATE UNIQUE INDEX idxPackage ON package(filename);\n";

} // namespace addontest
