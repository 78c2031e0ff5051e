#!/usr/bin/env python3
"""Copies a UTF-8 text file as Shift-JIS (code page 932): to_cp932.py SOURCE TARGET"""
import sys

with open(sys.argv[1], encoding='utf-8') as source:
    text = source.read()
with open(sys.argv[2], 'wb') as target:
    target.write(text.encode('cp932'))
