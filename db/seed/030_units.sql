-- Units of measure. VahedId is the unit's code in the national tax system's
-- unit table, so invoice lines carry the code the tax system expects.
-- 1627 (piece) is the unit preselected for a new goods option.
-- Names use ARABIC YEH and ARABIC KAF, as the program stores text.

INSERT INTO Vahed (VahedId, VahedName) VALUES
  (161, 'برگ'),
  (163, 'طاقه'),
  (164, 'كيلوگرم'),
  (165, 'متر'),
  (1611, 'لنگه'),
  (1612, 'عدل'),
  (1613, 'جعبه'),
  (1618, 'توپ'),
  (1619, 'ست'),
  (1620, 'دست'),
  (1624, 'كارتن'),
  (1627, 'عدد'),
  (1628, 'بسته'),
  (1629, 'پاكت'),
  (1631, 'دستگاه'),
  (1640, 'قوطي'),
  (1641, 'شاخه'),
  (1645, 'بطري'),
  (1687, 'فروند'),
  (1693, 'كيسه');
