#!/usr/bin/env python3
"""Checks that the chain test's table in romsong --verify's text agrees with the chain
object of its --json document, row by row, and prints what the chain object says in one
line: recommended | inverted channel tooQuiet clipping resampled | each setting that did
not verify, as options=failure.

usage: chainTable.py TEXT JSON
"""
import json
import sys

text = open(sys.argv[1], encoding='utf-8').read().splitlines()
chain = json.load(open(sys.argv[2], encoding='utf-8'))['files'][0]['chain']
width = max(len(s['options']) for s in chain['settings'])
rows = {line[2:2 + width].rstrip(): line[2 + width + 2:] for line in text if line.startswith('  -')}
for s in chain['settings']:
    state = 'not found' if not s['found'] else 'NOT verified' if not s['verified'] else \
        'verified, marginal' if s['marginal'] else 'verified'
    row = rows.get(s['options'], '')
    if row[:18].rstrip() != state or row[18:].strip().startswith('margin') != (s['margin'] is not None):
        sys.exit('the row of %s says %r, the JSON %r' % (s['options'], row, s))
    rest = row[18:].strip()
    if s['margin'] is not None:
        margin, rest = rest[len('margin'):].split('%', 1)
        if abs(float(margin) - s['margin']) > 0.51:
            sys.exit('the row of %s says margin %s, the JSON %s' % (s['options'], margin, s['margin']))
        rest = rest.strip()
    if rest != (s['cause'] or ''):
        sys.exit('the row of %s says %r, the JSON %r' % (s['options'], rest, s['cause']))
summary = [line for line in text if line.startswith(('use ', 'none verified'))]
if summary != [chain['summary']]:
    sys.exit('the text says %r, the JSON %r' % (summary, chain['summary']))
failed = ' '.join('%s=%s' % (s['options'], s['failure']) for s in chain['settings'] if s['failure'])
print('%s | inverted=%s channel=%s tooQuiet=%s clipping=%s resampled=%s | %s' % (
    chain['recommended'], chain['inverted'], chain['channel'], chain['tooQuiet'], chain['clipping'],
    chain['resampled'], failed))
