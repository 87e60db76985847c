-- Tables Kortrans reads and writes. Apply to an existing database, e.g.:
--   mariadb -e "CREATE DATABASE Korvant CHARACTER SET cp1251"
--   mariadb Korvant < db/kortrans_schema.sql
-- Kortrans never creates tables; each monitored object needs its row in obj
-- (id and INETPASSWORD) before its history can be stored.

CREATE TABLE obj (
  id           INT NOT NULL PRIMARY KEY,
  INETPASSWORD VARCHAR(32) NULL DEFAULT NULL,
  Remote_RID   INT NULL DEFAULT NULL,
  Local_RID    INT NULL DEFAULT NULL,
  LAT          DOUBLE NOT NULL DEFAULT 0,
  LON          DOUBLE NOT NULL DEFAULT 0,
  POINT_DATE   DATETIME NULL DEFAULT NULL,
  S23          TEXT NULL DEFAULT NULL,
  FIX_GPS      INT NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- One row per history record. Kortrans stores a record only when the table has
-- no row for it yet, none with the same id_obj, rid and rec_date (to the second;
-- a row whose rec_date is NULL never counts), and a record that comes twice in
-- one transfer once: a retried transfer or a file loaded twice adds only the
-- records not stored before. It checks that itself before inserting. The same
-- rid at another date is another record (the ring has gone round), so
-- (id_obj, rid) is indexed but not unique. rec_type is 2 (by time) or 1 (by
-- shift or event), else negative: -1 an empty slot and -2 a bad checksum (both
-- with the zero date 1899-12-30 00:00:00; their inputs are not written and take
-- the column defaults, NULL here), -3 a type the program does not know. An
-- unreadable date is stored as the zero date.
CREATE TABLE records (
  id_obj    INT NOT NULL,
  rid       INT NOT NULL,
  lat       DOUBLE NULL DEFAULT NULL,
  lon       DOUBLE NULL DEFAULT NULL,
  SPD       DOUBLE NULL DEFAULT NULL,
  rec_type  SMALLINT NOT NULL,
  rec_date  DATETIME NULL DEFAULT NULL,
  AN1       INT NULL DEFAULT NULL,
  AN2       INT NULL DEFAULT NULL,
  CAR_POWER INT NULL DEFAULT NULL,
  D1        TINYINT NULL DEFAULT NULL,
  D2        TINYINT NULL DEFAULT NULL,
  D3        TINYINT NULL DEFAULT NULL,
  D4        TINYINT NULL DEFAULT NULL,
  D5        TINYINT NULL DEFAULT NULL,
  D6        TINYINT NULL DEFAULT NULL,
  power     TINYINT NULL DEFAULT NULL,
  KEY records_obj_rid (id_obj, rid)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;
