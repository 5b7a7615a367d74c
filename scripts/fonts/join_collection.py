"""Joins TrueType fonts into one TrueType collection: join_collection.py OUT IN..."""
import sys

from fontTools.ttLib import TTCollection, TTFont

collection = TTCollection()
# Timestamps are kept, so the same inputs give the same bytes.
collection.fonts = [TTFont(path, recalcTimestamp=False) for path in sys.argv[2:]]
collection.save(sys.argv[1])
