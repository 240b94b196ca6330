#!/usr/bin/env python3
"""Writes the report templates the program brings along (resources/Qr/*.xml) and their
resource file (resources/reports.qrc).

The templates are ordinary template files: the designer opens them, and a copy the user saves
in the program folder's Qr/ takes their place. Run this script after changing a layout here and
commit the XML files it writes.
"""
import os
from xml.sax.saxutils import escape, quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, 'resources', 'Qr')

HEAD_FILL = '#dce6f1'
GROUP_FILL = '#eef3f8'
SUM_FILL = '#f3f3f3'
LINE = '#505050'
MONEY = ',0.00'
QTY = '0.##'


class Obj:
    def __init__(self, kind, name, x, y, w, h, text='', size=9, bold=False, halign='left', valign='center',
                 frame='none', fill='', fmt=None, wrap=False, color='', expressions=True, frame_width=None,
                 show_text=True, frame_color=None):
        self.__dict__.update(locals())
        del self.__dict__['self']


def T(name, x, y, w, h, text, **kw):
    return Obj('Text', name, x, y, w, h, text, **kw)


class Band:
    def __init__(self, kind, name, height, objects=(), **attrs):
        self.kind, self.name, self.height, self.objects, self.attrs = kind, name, height, list(objects), attrs


class Report:
    def __init__(self, name, title, landscape=False, margins=(10, 10, 10, 10)):
        self.name, self.title, self.landscape, self.margins = name, title, landscape, margins
        self.bands = []

    @property
    def width(self):
        return (297 if self.landscape else 210) - self.margins[0] - self.margins[2]

    def add(self, band):
        self.bands.append(band)
        return band

    def xml(self):
        ids = iter(range(1, 100000))
        out = ['<?xml version="1.0" encoding="UTF-8"?>',
               '<TorevalReport version="1" title=%s>' % quoteattr(self.title),
               '    <Page paper="A4" orientation="%s" left="%g" top="%g" right="%g" bottom="%g"/>'
               % ((('Landscape' if self.landscape else 'Portrait'),) + tuple(self.margins)),
               '    <Variables>',
               '        <Variable name="CompanyName"></Variable>',
               '    </Variables>',
               '    <Bands>']
        for b in self.bands:
            attrs = ''.join(' %s=%s' % (k, quoteattr(str(v).lower() if isinstance(v, bool) else str(v)))
                            for k, v in b.attrs.items())
            out.append('        <Band id="%d" kind="%s" name=%s height="%g"%s>'
                       % (next(ids), b.kind, quoteattr(b.name), b.height, attrs))
            for o in b.objects:
                a = ['id="%d"' % next(ids), 'kind="%s"' % o.kind, 'name=%s' % quoteattr(o.name),
                     'x="%g"' % o.x, 'y="%g"' % o.y, 'width="%g"' % o.w, 'height="%g"' % o.h]
                if o.kind == 'Text':
                    a += ['halign="%s"' % o.halign, 'valign="%s"' % o.valign]
                    if o.wrap:
                        a.append('wordWrap="true"')
                    if not o.expressions:
                        a.append('expressions="false"')
                if o.frame != 'none':
                    a.append('frame="%s"' % o.frame)
                    a.append('frameColor="%s"' % (o.frame_color or LINE))
                if o.frame_width is not None:
                    a.append('frameWidth="%g"' % o.frame_width)
                if o.fill:
                    a.append('fill="%s"' % o.fill)
                if o.color:
                    a.append('textColor="%s"' % o.color)
                if not o.show_text:
                    a.append('showText="false"')
                out.append('            <Object %s>' % ' '.join(a))
                if o.kind in ('Text', 'Barcode', 'QRCode'):
                    out.append('                <Font family="WenQuanYi Micro Hei" size="%g" bold="%s"/>'
                               % (o.size, 'true' if o.bold else 'false'))
                if o.fmt:
                    out.append('                <Format kind="%s" pattern=%s/>' % (o.fmt[0], quoteattr(o.fmt[1])))
                out.append('                <Text>%s</Text>' % escape(o.text))
                out.append('            </Object>')
            out.append('        </Band>')
        out += ['    </Bands>', '</TorevalReport>', '']
        return '\n'.join(out)


def f(source, field):
    return '[%s."%s"]' % (source, field)


def fmt_of(kind):
    return {'money': ('number', MONEY), 'qty': ('number', QTY), 'int': ('number', '0'),
            'date': ('date', 'yyyy-MM-dd')}.get(kind)


def align_of(kind):
    return 'right' if kind in ('money', 'qty', 'int') else ('center' if kind in ('date', 'center') else 'left')


# ---------------------------------------------------------------------------------------------
# Common parts

def title_band(r, title, memo=None, memo_text='', height=None, extra=()):
    """Company, title, and a line with the period text (MemoDate) on the left and the print date
    on the right."""
    w = r.width
    objs = [T('memCompany', 0, 0, w, 6, '[CompanyName]', size=10, halign='center'),
            T('memTitle', 0, 6, w, 10, title, size=17, bold=True, halign='center'),
            Obj('Line', 'linTitle', w / 2 - 38, 16.5, 76, 0, frame_width=0.4),
            Obj('Line', 'linTitle2', w / 2 - 38, 17.3, 76, 0, frame_width=0.2)]
    y = 19
    if memo:
        objs.append(T(memo, 0, y, w * 0.6, 6, memo_text, size=9))
    objs.append(T('memPrintDate', w * 0.6, y, w * 0.4, 6, '打印日期：[DATE]', size=9, halign='right'))
    objs.extend(extra)
    return Band('ReportTitle', 'ReportTitle1', height or 27, objs)


def page_footer(r):
    w = r.width
    return Band('PageFooter', 'PageFooter1', 8, [
        Obj('Line', 'linFooter', 0, 1, w, 0, frame_width=0.2),
        T('memFooterLeft', 0, 2, w / 2, 5, '[CompanyName]  ' + r.title, size=8, color='#555555'),
        T('memPage', w / 2, 2, w / 2, 5, '第 [PAGE#] 页 / 共 [TOTALPAGES#] 页', size=8, halign='right',
          color='#555555')])


def layout_columns(r, cols):
    """cols: (caption, field, width, kind). Widths are scaled to the printable width."""
    total = sum(c[2] for c in cols)
    scale = r.width / total
    out, x = [], 0.0
    for i, (cap, field, width, kind) in enumerate(cols):
        wdt = round(width * scale, 2) if i < len(cols) - 1 else round(r.width - x, 2)
        out.append((cap, field, round(x, 2), wdt, kind))
        x += wdt
    return out


def header_band(cols, height=7.5, size=9, kind='ColumnHeader', name='ColumnHeader1'):
    return Band(kind, name, height, [
        T('hdr_' + (field.strip('#') or str(i)), x, 0, w, height, cap, size=size, bold=True, halign='center',
          frame='all', fill=HEAD_FILL, wrap=True)
        for i, (cap, field, x, w, kind_) in enumerate(cols)])


def data_band(cols, source='frxDM', height=6.5, size=8.5, name='MasterData1', **attrs):
    objs = []
    for cap, field, x, w, kind in cols:
        text = '[LINE#]' if field == '#' else f(source, field)
        objs.append(T('mem_' + (field.strip('#') or 'line'), x, 0, w, height, text, size=size,
                      halign='center' if field == '#' else align_of(kind), frame='all', fmt=fmt_of(kind)))
    return Band('MasterData', name, height, objs, dataSource=source, **attrs)


def sum_band(cols, kind, name, label, source='frxDM', height=7, fill=SUM_FILL, sums=('money', 'qty'), size=8.5,
             bold=True, **attrs):
    """A row of totals under the columns: the label over the leading text columns, sums under
    the number columns."""
    objs = []
    first_sum = next((i for i, c in enumerate(cols) if c[4] in sums), len(cols))
    label_w = sum(c[3] for c in cols[:first_sum])
    objs.append(T('memLabel_' + name, 0, 0, label_w, height, label, size=size, bold=bold, frame='all', fill=fill))
    for cap, field, x, w, k in cols[first_sum:]:
        if k in sums:
            objs.append(T('memSum_%s_%s' % (name, field), x, 0, w, height, '[SUM(<%s."%s">)]' % (source, field),
                          size=size, bold=bold, halign='right', frame='all', fill=fill, fmt=fmt_of(k)))
        else:
            objs.append(T('memGap_%s_%s' % (name, field), x, 0, w, height, '', frame='all', fill=fill))
    return Band(kind, name, height, objs, **attrs)


def list_report(name, title, cols, landscape=True, memo=None, source='frxDM', groups=(), summary_label=None,
                sums=('money', 'qty'), size=8.5, row_height=6.5):
    r = Report(name, title, landscape)
    c = layout_columns(r, cols)
    r.add(title_band(r, title, memo))
    r.add(header_band(c))
    for gfield, gcaption in groups:
        r.add(Band('GroupHeader', 'GroupHeader_' + gfield, 7.5, [
            T('memGroup_' + gfield, 0, 0, r.width, 7.5, '%s：%s' % (gcaption, f(source, gfield)), size=9.5,
              bold=True, frame='all', fill=GROUP_FILL)], condition='%s."%s"' % (source, gfield)))
    r.add(data_band(c, source, size=size, height=row_height))
    for gfield, gcaption in reversed(groups):
        r.add(sum_band(c, 'GroupFooter', 'GroupFooter_' + gfield,
                       '%s  小计：[COUNT()] 项' % f(source, gfield), source, fill=GROUP_FILL, sums=sums, size=size))
    r.add(sum_band(c, 'Summary', 'Summary1', summary_label or '合    计：[COUNT()] 项', source, sums=sums, size=size))
    r.add(page_footer(r))
    return r


def field_grid(source, pairs, x0, y0, width, row_h=7.5, label_w=24, per_row=2, size=9):
    """A boxed grid of caption/value cells: pairs of (caption, field or text, kind, span)."""
    objs, col, y = [], 0, y0
    cell_w = width / per_row
    for item in pairs:
        cap, field, kind = item[0], item[1], item[2]
        span = item[3] if len(item) > 3 else 1
        h = item[4] if len(item) > 4 else row_h
        if col + span > per_row:
            col, y = 0, y + row_h
        x = x0 + col * cell_w
        w = cell_w * span
        key = field if field.startswith('[') or not field else field
        objs.append(T('cap_%s_%d' % (cap.replace(' ', ''), len(objs)), x, y, label_w, h, cap, size=size, bold=True,
                      halign='center', frame='all', fill=GROUP_FILL, wrap=True))
        text = field if (field.startswith('[') or field == '' or field.startswith('mem:')) else f(source, field)
        name = 'val_%s' % (field.strip('[]').replace('"', '').replace('.', '_') if field else str(len(objs)))
        if field.startswith('mem:'):  # a text object the window sets
            name, text = field[4:], ''
        elif field.startswith('lit:'):  # a printed text (a line to fill in by hand)
            name, text = 'lit_%d' % len(objs), field[4:]
        objs.append(T(name, x + label_w, y, w - label_w, h, text, size=size, halign=align_of(kind) if kind != 'date' else 'left',
                      frame='all', fmt=fmt_of(kind), wrap=True, valign='center' if h <= row_h else 'top'))
        col += span
        if col >= per_row:
            col, y = 0, y + h
        elif h > row_h:
            y += h - row_h
    if col:
        y += row_h
    return objs, y


def signatures(names, y, width, size=9.5):
    w = width / len(names)
    return [T('sig_%d' % i, i * w, y, w, 8, n + '：________________', size=size) for i, n in enumerate(names)]


# ---------------------------------------------------------------------------------------------
# The templates

ASSET_FIELDS = ['F_code', 'F_name']

templates = []


def labels():
    r = Report('frAssetBq', '固定资产标签', False, (8, 8, 8, 8))
    col_w = (r.width - 4) / 2  # two labels across, 4 mm apart
    h = 52
    objs = [
        Obj('Rect', 'shpLabel', 0, 0, col_w, h - 4, frame='all', frame_width=0.4, frame_color='#1f3b5c'),
        T('memLabelHead', 0.2, 0.2, col_w - 0.4, 7.5, '[CompanyName] 固定资产标签', size=10.5, bold=True,
          halign='center', fill='#1f3b5c', color='#ffffff'),
        Obj('QRCode', 'qrCode', 2.5, 10, 27, 27, '[frxDM."F_code"]', show_text=False),
    ]
    rows = [('编    号', 'F_code', True), ('名    称', 'F_name', True), ('规格型号', 'F_spec', False),
            ('使用部门', 'F_useDept', False), ('保 管 人', 'F_user', False)]
    y = 9.5
    for cap, field, bold in rows:
        objs.append(T('cap_' + field, 32, y, 18, 5.6, cap + '：', size=8.5, color='#333333'))
        objs.append(T('mem_' + field, 50, y, col_w - 52, 5.6, f('frxDM', field), size=9 if bold else 8.5, bold=bold))
        objs.append(Obj('Line', 'lin_' + field, 50, y + 5.6, col_w - 52, 0, frame_width=0.1))
        y += 5.6
    objs.append(Obj('Barcode', 'barCode', 4, 38.5, col_w - 8, 9.5, '[frxDM."F_code"]', size=7))
    r.add(Band('MasterData', 'MasterData1', h, objs, dataSource='frxDM', columns=2, columnGap=4))
    return r


def asset_list():
    return list_report('frAssetList', '固定资产档案列表', [
        ('序号', '#', 9, 'center'), ('资产编号', 'F_code', 22, 'text'), ('资产名称', 'F_name', 30, 'text'),
        ('规格型号', 'F_spec', 24, 'text'), ('资产类别', 'F_type', 44, 'text'), ('使用部门', 'F_useDept', 20, 'text'),
        ('使用情况', 'F_useState', 13, 'text'), ('保管人', 'F_user', 13, 'text'), ('存放地点', 'F_Address', 24, 'text'),
        ('数量', 'F_amount', 11, 'qty'), ('单位', 'F_unit', 9, 'center'), ('原值', 'F_OriginValue', 22, 'money'),
        ('启用日期', 'F_begDate', 19, 'date')])


def grouped_asset_list(name, title, gfield, gcaption, other):
    return list_report(name, title, [
        ('序号', '#', 9, 'center'), ('资产编号', 'F_code', 22, 'text'), ('资产名称', 'F_name', 32, 'text'),
        ('规格型号', 'F_spec', 24, 'text'), other, ('保管人', 'F_user', 14, 'text'),
        ('使用情况', 'F_useState', 14, 'text'), ('启用日期', 'F_begDate', 19, 'date'), ('数量', 'F_amount', 11, 'qty'),
        ('单位', 'F_unit', 9, 'center'), ('原值', 'F_OriginValue', 22, 'money'), ('净残值', 'F_EndValue', 20, 'money')],
        groups=[(gfield, gcaption)], summary_label='总    计：[COUNT()] 项')


def asset_card():
    r = Report('frAssetCard', '固定资产卡片', False, (12, 10, 12, 10))
    w = r.width
    src = 'frxMain'
    pairs = [('资产编号', 'F_code', 'text'), ('资产名称', 'F_name', 'text'),
             ('资产类别', 'F_type', 'text'), ('规格型号', 'F_spec', 'text'),
             ('制造厂家', 'F_factory', 'text'), ('国标编码', 'F_GBcode', 'text'),
             ('出厂日期', 'F_buildDate', 'date'), ('购置日期', 'F_buyDate', 'date'),
             ('使用部门', 'F_useDept', 'text'), ('使用情况', 'F_useState', 'text'),
             ('存放地点', 'F_Address', 'text'), ('保 管 人', 'F_user', 'text'),
             ('数    量', '[frxMain."F_amount"] [frxMain."F_unit"]', 'text'), ('单    价', 'F_price', 'money'),
             ('增加方式', 'F_addtype', 'text'), ('启用日期', 'F_begDate', 'date'),
             ('原    值', 'F_OriginValue', 'money'), ('净残值率', '[frxMain."F_Rate"]%', 'text'),
             ('净 残 值', 'F_EndValue', 'money'), ('折旧方法', 'F_Method', 'text'),
             ('使用年限', '[frxMain."F_UseYears"] 年', 'text'), ('录 入 人', 'F_empName', 'text'),
             ('详细配置', 'F_memo1', 'text', 2), ('备    注', 'F_memo2', 'text', 2, 12)]
    grid, y = field_grid(src, pairs, 0, 30, w)
    title = title_band(r, '固定资产卡片', height=y + 3, extra=[
        T('memCardCode', 0, 19, w * 0.6, 6, '卡片编号：[frxMain."F_code"]', size=9)] + grid)
    title.objects = [o for o in title.objects if o.name != 'memPrintDate'] + [
        T('memPrintDate', w * 0.6, 19, w * 0.4, 6, '打印日期：[DATE]', size=9, halign='right')]
    r.add(title)

    def section(n, caption, cols, sums=()):
        c = layout_columns(r, cols)
        r.add(Band('MasterData', 'Section%d' % n, 10, [
            T('memSection%d' % n, 0, 2.5, w, 7, caption, size=10.5, bold=True, frame='bottom', frame_width=0.4)],
            rowCount=1))
        r.add(header_band(c, 6.5, 8.5, 'DetailHeader', 'DetailHeader%d' % n))
        d = data_band(c, 'frxDetail%d' % n, 6, 8, 'DetailData%d' % n)
        d.kind = 'DetailData'
        d.attrs['printIfEmpty'] = True
        r.add(d)
        if sums:
            r.add(sum_band(c, 'DetailFooter', 'DetailFooter%d' % n, '合计：[COUNT()] 条', 'frxDetail%d' % n,
                           height=6, sums=sums, size=8))

    section(1, '附属配件', [('序号', '#', 8, 'center'), ('配件编号', 'F_code', 20, 'text'), ('配件名称', 'F_name', 30, 'text'),
                          ('规格', 'F_spec', 22, 'text'), ('单位', 'F_unit', 9, 'center'), ('数量', 'F_amount', 11, 'qty'),
                          ('单价', 'F_price', 17, 'money'), ('金额', 'F_totalprice', 18, 'money'),
                          ('备注', 'F_memo1', 25, 'text')], ('money', 'qty'))
    section(4, '变更记录', [('变更日期', 'F_BGdate', 18, 'date'), ('变更原因', 'F_BGmem', 30, 'text'),
                          ('保管人', 'F_BGuser', 14, 'text'), ('使用部门', 'F_BGuseDept', 20, 'text'),
                          ('存放地点', 'F_BGaddress', 22, 'text'), ('原值', 'F_BGoriginValue', 18, 'money'),
                          ('数量', 'F_BGamount', 10, 'qty'), ('批准人', 'F_PZemp', 12, 'text')])
    section(5, '维修记录', [('送修日期', 'F_SendDate', 18, 'date'), ('故障原因', 'F_memo1', 32, 'text'),
                          ('维修日期', 'F_WXdate', 18, 'date'), ('维修费用', 'F_WXprice', 18, 'money'),
                          ('修理描述', 'F_memo2', 32, 'text'), ('批准人', 'F_PZemp', 14, 'text')], ('money',))
    section(6, '借用记录', [('借用人', 'F_JYname', 16, 'text'), ('借用部门', 'F_JYdept', 22, 'text'),
                          ('借用日期', 'F_JYdate', 18, 'date'), ('拟还日期', 'F_NHdate', 18, 'date'),
                          ('数量', 'F_Amount', 10, 'qty'), ('批准人', 'F_EmpName', 14, 'text'),
                          ('归还日期', 'F_GHdate', 18, 'date'), ('备注', 'F_memo1', 26, 'text')])
    section(3, '附属文档', [('文档日期', 'F_fileDate', 18, 'date'), ('文档类型', 'F_fileType', 18, 'text'),
                          ('文档名称', 'F_fileName', 40, 'text'), ('管理人员', 'F_empName', 16, 'text'),
                          ('存放位置', 'F_address', 24, 'text'), ('内容', 'F_memo1', 30, 'text')])
    # Pictures: three across.
    r.add(Band('MasterData', 'Section2', 10, [
        T('memSection2', 0, 2.5, w, 7, '资产图片', size=10.5, bold=True, frame='bottom', frame_width=0.4)], rowCount=1))
    pw = (w - 8) / 3
    r.add(Band('MasterData', 'Pictures', 62, [
        Obj('Picture', 'picAsset', 2, 2, pw - 4, 52, '[frxDetail2."F_SETimage"]', frame='all'),
        T('memPictureName', 0, 55, pw, 6, '[frxDetail2."F_FileName"]', size=8, halign='center')],
        dataSource='frxDetail2', columns=3, columnGap=4))
    r.add(page_footer(r))
    return r


def asset_detail_sheet():
    r = Report('frAssetXD', '固定资产详单', False, (12, 10, 12, 10))
    w = r.width
    r.add(title_band(r, '固定资产详单'))
    pairs = [('资产编号', 'F_code', 'text'), ('资产名称', 'F_name', 'text'), ('资产类别', 'F_type', 'text'),
             ('规格型号', 'F_spec', 'text'), ('制造厂家', 'F_factory', 'text'), ('国标编码', 'F_GBcode', 'text'),
             ('出厂日期', 'F_buildDate', 'date'), ('购置日期', 'F_buyDate', 'date'), ('启用日期', 'F_begDate', 'date'),
             ('使用部门', 'F_useDept', 'text'), ('使用情况', 'F_useState', 'text'), ('存放地点', 'F_Address', 'text'),
             ('保 管 人', 'F_user', 'text'), ('数    量', '[frxDM."F_amount"] [frxDM."F_unit"]', 'text'),
             ('单    价', 'F_price', 'money'), ('原    值', 'F_OriginValue', 'money'),
             ('净残值率', '[frxDM."F_Rate"]%', 'text'), ('净 残 值', 'F_EndValue', 'money'),
             ('折旧方法', 'F_Method', 'text'), ('使用年限', '[frxDM."F_UseYears"] 年', 'text'),
             ('增加方式', 'F_addtype', 'text'), ('详细配置', 'F_memo1', 'text', 3), ('备    注', 'F_memo2', 'text', 3)]
    grid, y = field_grid('frxDM', pairs, 0, 7.5, w, row_h=6.5, label_w=18, per_row=3, size=8.5)
    head = T('memAssetHead', 0, 0, w, 7.5, '[LINE#]．[frxDM."F_code"]  [frxDM."F_name"]', size=10, bold=True,
             frame='all', fill=HEAD_FILL)
    r.add(Band('MasterData', 'MasterData1', y + 5, [head] + grid, dataSource='frxDM'))
    r.add(Band('Summary', 'Summary1', 8, [
        T('memTotal', 0, 1, w, 7, '共 [COUNT()] 项资产，原值合计 [SUM(<frxDM."F_OriginValue">)] 元', size=9.5, bold=True,
          fmt=('number', MONEY))]))
    r.add(page_footer(r))
    return r


def depreciation():
    return list_report('frAssetZJtj', '固定资产折旧统计表', [
        ('资产编号', 'F_code', 20, 'text'), ('资产名称', 'F_name', 30, 'text'), ('资产类别', 'F_type', 30, 'text'),
        ('使用部门', 'F_useDept', 18, 'text'), ('启用日期', 'F_begDate', 18, 'date'), ('折旧方法', 'F_method', 22, 'text'),
        ('年限', 'F_useYears', 9, 'int'), ('已提月数', 'F_curMonths', 11, 'int'), ('原值', 'F_OriginValue', 21, 'money'),
        ('残值', 'F_endValue', 18, 'money'), ('本月折旧', 'F_curZJ', 18, 'money'), ('累计折旧', 'F_leijiZJ', 21, 'money'),
        ('净值', 'F_endZJ', 21, 'money')], size=8)


def annual():
    cols = [('资产编号', 'F_code', 20, 'text'), ('资产名称', 'F_name', 30, 'text'), ('使用部门', 'F_useDept', 17, 'text'),
            ('原值', 'F_OriginValue', 21, 'money')]
    cols += [('%d月' % m, 'F_%d' % m, 15, 'money') for m in range(1, 13)]
    cols += [('年度折旧', 'F_NDzj', 20, 'money')]
    return list_report('frAssetNDzjtj', '固定资产年度折旧统计表', cols, memo='MemoDate', size=7, row_height=6)


def detail_stat():
    return list_report('frAssetDetailTj', '固定资产明细统计表', [
        ('资产编号', 'F_code', 20, 'text'), ('资产名称', 'F_name', 28, 'text'), ('规格型号', 'F_spec', 18, 'text'),
        ('使用部门', 'F_useDept', 17, 'text'), ('保管人', 'F_user', 13, 'text'), ('增加方式', 'F_addtype', 13, 'text'),
        ('数量', 'F_amount', 10, 'qty'), ('原值', 'F_OriginValue', 20, 'money'), ('残值', 'F_endValue', 17, 'money'),
        ('折旧方法', 'F_method', 20, 'text'), ('年限', 'F_useYears', 8, 'int'), ('已提年', 'F_curYears', 9, 'int'),
        ('本月折旧', 'F_curZJ', 17, 'money'), ('累计折旧', 'F_leijiZJ', 19, 'money'), ('净值', 'F_endZJ', 19, 'money')],
        size=7.5)


def repair_query(name='frAssetwxcxtj', title='固定资产维修统计表'):
    return list_report(name, title, [
        ('资产编号', 'F_code', 20, 'text'), ('资产名称', 'F_name', 28, 'text'), ('规格型号', 'F_spec', 18, 'text'),
        ('使用部门', 'F_useDept', 18, 'text'), ('保管人', 'F_user', 13, 'text'), ('送修日期', 'F_sendDate', 18, 'date'),
        ('故障原因', 'F_memo1', 32, 'text'), ('维修日期', 'F_wxDate', 18, 'date'), ('维修费用', 'F_wxprice', 18, 'money'),
        ('修理描述', 'F_memo2', 32, 'text'), ('申请人', 'F_STemp', 13, 'text'), ('批准人', 'F_PZemp', 13, 'text')],
        memo='MemoDate', sums=('money',), size=8)


def change_list(name, title):
    return list_report(name, title, [
        ('资产编号', 'F_ZCcode', 19, 'text'), ('资产名称', 'F_ZCname', 26, 'text'), ('变更日期', 'F_BGdate', 18, 'date'),
        ('变更原因', 'F_BGmem', 28, 'text'), ('原保管人', 'F_user', 13, 'text'), ('现保管人', 'F_BGuser', 13, 'text'),
        ('原使用部门', 'F_useDept', 18, 'text'), ('现使用部门', 'F_BGuseDept', 18, 'text'),
        ('原存放地点', 'F_Address', 20, 'text'), ('现存放地点', 'F_BGaddress', 20, 'text'),
        ('原值', 'F_OriginValue', 18, 'money'), ('变更后原值', 'F_BGoriginValue', 19, 'money'),
        ('申请人', 'F_STemp', 12, 'text'), ('批准人', 'F_PZemp', 12, 'text')], memo='MemoDate', sums=('money',), size=7.5)


def loan_list(name, title):
    return list_report(name, title, [
        ('资产编号', 'F_ZCcode', 19, 'text'), ('资产名称', 'F_ZCname', 26, 'text'), ('规格型号', 'F_spec', 17, 'text'),
        ('使用部门', 'F_useDept', 17, 'text'), ('借用人', 'F_JYname', 13, 'text'), ('借用部门', 'F_JYdept', 18, 'text'),
        ('借用日期', 'F_JYdate', 18, 'date'), ('拟还日期', 'F_NHdate', 18, 'date'), ('数量', 'F_Amount', 10, 'qty'),
        ('批准人', 'F_EmpName', 13, 'text'), ('归还日期', 'F_GHdate', 18, 'date'), ('经手人', 'F_EmpName1', 13, 'text'),
        ('备注', 'F_memo1', 28, 'text')], memo='MemoDate', sums=('qty',), size=8)


def repair_list():
    return list_report('frAssetWXman', '资产维修记录列表', [
        ('资产编号', 'F_ZCcode', 20, 'text'), ('资产名称', 'F_ZCname', 28, 'text'), ('规格型号', 'F_spec', 18, 'text'),
        ('使用部门', 'F_useDept', 18, 'text'), ('保管人', 'F_user', 13, 'text'), ('送修日期', 'F_SendDate', 18, 'date'),
        ('故障原因', 'F_memo1', 32, 'text'), ('维修日期', 'F_WXdate', 18, 'date'), ('维修费用', 'F_WXprice', 18, 'money'),
        ('修理描述', 'F_memo2', 30, 'text'), ('申请人', 'F_STemp', 13, 'text'), ('批准人', 'F_PZemp', 13, 'text')],
        memo='MemoDate', sums=('money',), size=8)


def accessories():
    return list_report('frAssetPJdetail', '固定资产附属配件统计表', [
        ('序号', '#', 9, 'center'), ('配件编号', 's_code', 22, 'text'), ('配件名称', 's_name', 34, 'text'),
        ('配件规格', 'S_spec', 26, 'text'), ('产地', 's_address', 24, 'text'), ('单位', 's_unit', 10, 'center'),
        ('数量', 's_amount', 12, 'qty'), ('单价', 's_price', 20, 'money'), ('金额', 's_totalprice', 22, 'money'),
        ('备注', 's_memo1', 34, 'text')],
        groups=[('F_code', '资产')], summary_label='总    计：[COUNT()] 件配件')


def accessories_fix(r):
    # The group line names the asset, its name and its department.
    for b in r.bands:
        if b.kind == 'GroupHeader':
            b.objects[0].text = '资产：[frxDM."F_code"]  [frxDM."F_name"]    使用部门：[frxDM."F_useDept"]    保管人：[frxDM."F_user"]'
        if b.kind == 'GroupFooter':
            b.objects[0].text = '[frxDM."F_code"] 小计：[COUNT()] 件'
    return r


def documents():
    return list_report('frAssetWDdetail', '固定资产附属文档统计表', [
        ('资产编号', 'F_code', 20, 'text'), ('资产名称', 'F_name', 28, 'text'), ('使用部门', 'F_useDept', 18, 'text'),
        ('文档日期', 'fl_fileDate', 18, 'date'), ('文档类型', 'fl_fileType', 18, 'text'), ('文档名称', 'Fl_fileName', 38, 'text'),
        ('管理人员', 'fl_empName', 14, 'text'), ('存放位置', 'fl_address', 24, 'text'), ('文档内容', 'fl_memo1', 40, 'text')],
        memo='MemoDate', summary_label='合    计：[COUNT()] 份文档')


def analysis():
    return list_report('frcltstatcx', '固定资产统计分析表', [
        ('序号', '#', 9, 'center'), ('统计项目', 'F_name', 60, 'text'), ('数量', 'F_amount', 16, 'qty'),
        ('原值', 'F_OriginValue', 28, 'money'), ('残值', 'F_endValue', 26, 'money'), ('累计折旧', 'F_leijiZJ', 28, 'money'),
        ('净值', 'F_endZJ', 28, 'money')], landscape=False, memo='MemoDate', summary_label='合    计')


def analysis_chart():
    r = list_report('frStatFx', '固定资产档案统计分析图表', [
        ('序号', '#', 9, 'center'), ('统计项目', 'F_name', 60, 'text'), ('数量', 'F_amount', 16, 'qty'),
        ('原值', 'F_OriginValue', 28, 'money'), ('残值', 'F_endValue', 26, 'money'), ('累计折旧', 'F_leijiZJ', 28, 'money'),
        ('净值', 'F_endZJ', 28, 'money')], landscape=False, summary_label='合    计')
    t = r.bands[0]
    for o in t.objects:
        if o.name == 'memTitle':
            o.name, o.text = 'Memo1', '固定资产档案统计分析图表'
    t.objects.append(T('memDimensionCaption', 0, 19, 20, 6, '统计项目：', size=9))
    t.objects.append(T('Memo2', 20, 19, r.width * 0.6 - 20, 6, '', size=9))
    return r


def reminders():
    return list_report('frAwokeFx', '业务提醒列表', [
        ('用户名称', 'F_name', 30, 'text'), ('联系人', 'F_linkman', 14, 'text'), ('联系电话', 'F_phone', 20, 'text'),
        ('联系地址', 'F_address', 34, 'text'), ('机身编号', 'F_dqcode', 20, 'text'), ('机型', 'F_dqtype', 16, 'text'),
        ('台数', 'F_dqNum', 9, 'qty'), ('购买日期', 'F_buyDate', 18, 'date'), ('装毕日期', 'F_endDate', 18, 'date'),
        ('剩余天数', 'F_num', 12, 'int'), ('业务员', 'F_empname', 13, 'text'), ('维护工程师', 'F_FWname', 15, 'text'),
        ('销售网点', 'F_suppler', 20, 'text')], summary_label='合    计：[COUNT()] 条提醒', sums=('qty',), size=8)


def scrap_voucher():
    r = Report('frAssetDel', '固定资产清理单', False, (15, 12, 15, 12))
    w = r.width
    src = 'frxMain'
    pairs = [('资产编号', 'F_code', 'text'), ('资产名称', 'F_name', 'text'), ('资产类别', 'F_type', 'text'),
             ('规格型号', 'F_spec', 'text'), ('制造厂家', 'F_factory', 'text'), ('国标编码', 'F_GBcode', 'text'),
             ('出厂日期', 'F_buildDate', 'date'), ('启用日期', 'F_begDate', 'date'), ('使用部门', 'F_useDept', 'text'),
             ('保 管 人', 'F_user', 'text'), ('数    量', '[frxMain."F_amount"] [frxMain."F_unit"]', 'text'),
             ('原    值', 'F_OriginValue', 'money'), ('折旧方法', 'F_Method', 'text'),
             ('使用年限', '[frxMain."F_UseYears"] 年', 'text'), ('减少日期', 'F_delDate', 'date'),
             ('减少方式', 'F_delType', 'text'), ('清理理由', 'F_delReason', 'text', 2, 22),
             ('部门意见', '', 'text', 2, 18), ('审批意见', '', 'text', 2, 18)]
    grid, y = field_grid(src, pairs, 0, 30, w, row_h=8.5, label_w=24)
    band = title_band(r, '固定资产清理单', height=y + 20, extra=grid + signatures(['经办人', '部门负责人', '审批人'], y + 8, w))
    band.objects = [o for o in band.objects if o.name != 'memPrintDate'] + [
        T('memPrintDate', w * 0.6, 19, w * 0.4, 6, '打印日期：[DATE]', size=9, halign='right'),
        T('memNo', 0, 19, w * 0.6, 6, '资产编号：[frxMain."F_code"]', size=9)]
    r.add(band)
    return r


def scrapped_history():
    return list_report('frAssetDeltj', '固定资产清理统计表', [
        ('资产编号', 'F_code', 20, 'text'), ('资产名称', 'F_name', 30, 'text'), ('规格型号', 'F_spec', 20, 'text'),
        ('使用部门', 'F_useDept', 18, 'text'), ('启用日期', 'F_begDate', 18, 'date'), ('原值', 'F_OriginValue', 21, 'money'),
        ('净残值', 'F_EndValue', 19, 'money'), ('减少日期', 'F_delDate', 18, 'date'), ('减少方式', 'F_delType', 15, 'text'),
        ('清理理由', 'F_delReason', 40, 'text')], memo='memoDate', sums=('money',))


def application_forms(name, title, kind):
    """One application form per record, two to a page."""
    r = Report(name, title, False, (15, 10, 15, 10))
    w = r.width
    r.add(Band('PageHeader', 'PageHeader1', 8, [
        T('memCompany', 0, 0, w, 6, '[CompanyName]', size=9, halign='center', color='#555555')]))
    asset = [('资产编号', 'F_ZCcode', 'text'), ('资产名称', 'F_ZCname', 'text'),
             ('规格型号', 'F_spec', 'text'), ('国标编码', 'F_GBcode', 'text')]
    if kind == 'BG':
        pairs = asset + [('原使用情况', 'F_useState', 'text'), ('现使用情况', 'F_BGuseState', 'text'),
                         ('原保管人', 'F_user', 'text'), ('现保管人', 'F_BGuser', 'text'),
                         ('原使用部门', 'F_useDept', 'text'), ('现使用部门', 'F_BGuseDept', 'text'),
                         ('原存放地点', 'F_Address', 'text'), ('现存放地点', 'F_BGaddress', 'text'),
                         ('原    值', 'F_OriginValue', 'money'), ('变更后原值', 'F_BGoriginValue', 'money'),
                         ('原 数 量', 'F_amount', 'qty'), ('变更后数量', 'F_BGamount', 'qty'),
                         ('变更日期', 'F_BGdate', 'date'), ('申 请 人', 'F_STemp', 'text'),
                         ('变更原因', 'F_BGmem', 'text', 2, 14), ('其他变更', 'F_QTmem', 'text', 2, 10),
                         ('批 准 人', 'F_PZemp', 'text'), ('备    注', 'F_memo1', 'text')]
        heading = '资产变更申请表'
    elif kind == 'WX':
        pairs = asset + [('使用部门', 'F_useDept', 'text'), ('保 管 人', 'F_user', 'text'),
                         ('使用情况', 'F_useState', 'text'), ('送修日期', 'F_SendDate', 'date'),
                         ('故障原因', 'F_memo1', 'text', 2, 16), ('维修日期', 'F_WXdate', 'date'),
                         ('维修费用', 'F_WXprice', 'money'), ('修理描述', 'F_memo2', 'text', 2, 14),
                         ('备    注', 'F_memo3', 'text', 2), ('申 请 人', 'F_STemp', 'text'), ('批 准 人', 'F_PZemp', 'text')]
        heading = '资产维修申请表'
    else:
        pairs = asset + [('使用部门', 'F_useDept', 'text'), ('保 管 人', 'F_user', 'text'),
                         ('借 用 人', 'F_JYname', 'text'), ('借用部门', 'F_JYdept', 'text'),
                         ('借用日期', 'F_JYdate', 'date'), ('拟还日期', 'F_NHdate', 'date'),
                         ('借用数量', 'F_Amount', 'qty'), ('批 准 人', 'F_EmpName', 'text'),
                         ('借用事由', 'F_memo1', 'text', 2, 18), ('归还日期', 'F_GHdate', 'date'),
                         ('经 手 人', 'F_EmpName1', 'text'), ('归还备注', 'F_memo2', 'text', 2, 10)]
        heading = '资产借用申请表'
    grid, y = field_grid('frxDM', pairs, 0, 17, w, row_h=8, label_w=24)
    objs = [T('memFormTitle', 0, 0, w, 10, heading, size=15, bold=True, halign='center'),
            T('memFormNo', 0, 10.5, w / 2, 5.5, '单号：[frxDM."F_ID"]', size=8.5),
            T('memFormDate', w / 2, 10.5, w / 2, 5.5, '打印日期：[DATE]', size=8.5, halign='right')] + grid
    objs += signatures(['申请人签字', '部门负责人', '审批人'], y + 4, w, size=9)
    objs.append(Obj('Line', 'linCut', 0, y + 17, w, 0, frame_width=0.1, frame_color='#999999'))
    r.add(Band('MasterData', 'MasterData1', y + 21, objs, dataSource='frxDM'))
    r.add(page_footer(r))
    return r


def voucher(name, title, current, rows, signs):
    """A voucher of the record window for the current asset: the asset from frxMain, the record
    from the text objects the window sets."""
    r = Report(name, title, False, (15, 12, 15, 12))
    w = r.width
    asset = [('资产编号', 'F_code', 'text'), ('资产名称', 'F_name', 'text'), ('规格型号', 'F_spec', 'text'),
             ('国标编码', 'F_GBcode', 'text')] + current
    grid1, y = field_grid('frxMain', asset, 0, 37, w, row_h=8, label_w=24)
    grid2, y2 = field_grid('frxMain', rows, 0, y + 9, w, row_h=8, label_w=24)
    objs = grid1 + [T('memPart1', 0, 30, w, 7, '资产信息', size=10, bold=True)]
    objs += [T('memPart2', 0, y + 2, w, 7, title[4:6] + '信息', size=10, bold=True)] + grid2
    objs += signatures(signs, y2 + 8, w)
    band = title_band(r, title, height=y2 + 20, extra=objs)
    band.objects.append(T('memVoucherNo', 0, 19, w * 0.6, 6, '资产编号：[frxMain."F_code"]', size=9))
    r.add(band)
    return r


def change_voucher():
    return voucher('frAssetBG', '固定资产变更单',
                   [('原使用情况', 'F_useState', 'text'), ('原保管人', 'F_user', 'text'),
                    ('原使用部门', 'F_useDept', 'text'), ('原存放地点', 'F_Address', 'text'),
                    ('原    值', 'F_OriginValue', 'money'), ('数    量', 'F_amount', 'qty')],
                   [('变更日期', 'mem:memBGDate', 'text'), ('现使用情况', 'mem:memBGuseState', 'text'),
                    ('现保管人', 'mem:memBGuser', 'text'), ('现使用部门', 'mem:memBGuseDept', 'text'),
                    ('现存放地点', 'mem:memBGaddress', 'text', 2), ('变更后原值', 'mem:memBGoriginValue', 'text'),
                    ('变更后数量', 'mem:memBGamount', 'text'), ('变更原因', 'mem:memBGmem', 'text', 2, 20)],
                   ['经办人', '部门负责人', '审批人'])


def repair_voucher():
    return voucher('frAssetWX', '固定资产维修单',
                   [('使用部门', 'F_useDept', 'text'), ('保 管 人', 'F_user', 'text'),
                    ('使用情况', 'F_useState', 'text'), ('存放地点', 'F_Address', 'text')],
                   [('送修日期', 'mem:memSendDate', 'text'), ('维修日期', 'mem:memWXdate', 'text'),
                    ('故障原因', 'mem:memMemo1', 'text', 2, 18), ('维修费用', 'mem:memWXprice', 'text'),
                    ('申 请 人', 'mem:memSTemp', 'text'), ('修理描述', 'mem:memMemo2', 'text', 2, 18),
                    ('备    注', 'mem:memMemo3', 'text', 2, 12), ('批 准 人', 'mem:memPZemp', 'text'), ('验 收 人', '', 'text')],
                   ['经办人', '维修人', '验收人'])


def loan_voucher():
    return voucher('frAssetJY', '固定资产借用单',
                   [('使用部门', 'F_useDept', 'text'), ('保 管 人', 'F_user', 'text'),
                    ('使用情况', 'F_useState', 'text'), ('存放地点', 'F_Address', 'text')],
                   [('借 用 人', 'mem:memJYname', 'text'), ('借用部门', 'mem:memJYdept', 'text'),
                    ('借用数量', 'mem:memamount', 'text'), ('借用日期', 'lit:        年      月      日', 'text'),
                    ('借用事由', '', 'text', 2, 18), ('拟还日期', 'lit:        年      月      日', 'text'),
                    ('归还日期', 'lit:        年      月      日', 'text')],
                   ['借用人签字', '保管人', '批准人'])


def operation_log():
    return list_report('frSPdetailTj', '工作日志列表', [
        ('序号', '#', 10, 'center'), ('操作员', 'F_EmpName', 24, 'text'), ('操作类型', 'F_OperType', 90, 'text'),
        ('操作日期', 'F_OperDate', 24, 'date'), ('操作时间', 'F_OperTime', 20, 'center')],
        landscape=False, summary_label='合    计：[COUNT()] 条记录', sums=())


def all_templates():
    return [
        labels(), asset_list(),
        grouped_asset_list('frAssetDeptList', '固定资产部门统计表', 'F_useDept', '使用部门', ('资产类别', 'F_type', 44, 'text')),
        asset_card(),
        grouped_asset_list('frAssetTypeList', '固定资产分类统计表', 'F_type', '资产类别', ('使用部门', 'F_useDept', 22, 'text')),
        asset_detail_sheet(), depreciation(), annual(), detail_stat(), repair_query(),
        change_list('frAssetBGcxtj', '固定资产变更查询统计表'), loan_list('frAssetJYcxtj', '固定资产借用查询统计表'),
        accessories_fix(accessories()), documents(), analysis(), analysis_chart(), reminders(), scrap_voucher(),
        scrapped_history(), change_list('frAssetBGman', '资产变更记录列表'), application_forms('frAssetBGman1', '资产变更申请表格', 'BG'),
        change_voucher(), repair_list(), application_forms('frAssetWXman1', '资产维修申请表格', 'WX'), repair_voucher(),
        loan_list('frAssetJYman', '资产借用记录列表'), application_forms('frAssetJYman1', '资产借用申请表格', 'JY'),
        loan_voucher(), operation_log(),
    ]


def main():
    os.makedirs(OUT, exist_ok=True)
    names = []
    for r in all_templates():
        with open(os.path.join(OUT, r.name + '.xml'), 'w', encoding='utf-8') as fh:
            fh.write(r.xml())
        names.append(r.name)
    qrc = ['<RCC>', '  <qresource prefix="/Qr">']
    qrc += ['    <file alias="%s.xml">Qr/%s.xml</file>' % (n, n) for n in sorted(names)]
    qrc += ['  </qresource>', '</RCC>', '']
    with open(os.path.join(ROOT, 'resources', 'reports.qrc'), 'w', encoding='utf-8') as fh:
        fh.write('\n'.join(qrc))
    print('%d templates written to %s' % (len(names), OUT))


if __name__ == '__main__':
    main()
