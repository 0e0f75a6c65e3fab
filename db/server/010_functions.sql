-- Run on a server database before the schema: what the embedded engine does by
-- itself and the server needs to be told.

-- An integer key left out of an INSERT gets the largest key plus one, as the
-- embedded engine gives a row-id key (the trigger on each table calls this
-- only when the key is missing).
CREATE FUNCTION pelarin_next_key() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  next_key BIGINT;
BEGIN
  EXECUTE format('SELECT COALESCE(MAX(%I), 0) + 1 FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA, TG_TABLE_NAME)
    INTO next_key;
  NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], next_key));
  RETURN NEW;
END
$$;

-- Other stations' lists learn of a change through one channel: the saving
-- transaction announces the table it changed when it commits.
CREATE FUNCTION pelarin_notify_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('pelarin_changes', TG_TABLE_NAME);
  RETURN NULL;
END
$$;

-- The keys of a bound JSON array, as the embedded engine's json_each gives
-- them ("… IN (SELECT value FROM json_each(?))").
CREATE FUNCTION pelarin_json_each(list TEXT) RETURNS TABLE (value BIGINT) LANGUAGE sql IMMUTABLE AS $$
  SELECT e::BIGINT FROM json_array_elements_text(list::json) AS e
$$;

-- The embedded engine's group_concat(text): the texts joined by ",".
CREATE FUNCTION pelarin_group_concat_step(joined TEXT, item TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN item IS NULL THEN joined WHEN joined IS NULL THEN item ELSE joined || ',' || item END
$$;
CREATE AGGREGATE group_concat(TEXT) (SFUNC = pelarin_group_concat_step, STYPE = TEXT);
CREATE FUNCTION pelarin_group_concat_step(joined TEXT, item TEXT, separator TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN item IS NULL THEN joined WHEN joined IS NULL THEN item ELSE joined || separator || item END
$$;
CREATE AGGREGATE group_concat(TEXT, TEXT) (SFUNC = pelarin_group_concat_step, STYPE = TEXT);
